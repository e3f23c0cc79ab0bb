// Files and text that another program drags onto our windows: the desktop's drag-and-drop protocol (XDND,
// version 5) on the receiving side, for the X11 back end (platform/plat_x11.cpp), which hands it the events and
// replies of its connection. Only platform/ uses this header.
//
// A window we make inside a host's window says it takes drops (XdndAware). A program dragging over it (the
// source) sends XdndEnter with the types it offers, an XdndPosition with every move, XdndLeave or XdndDrop at the
// end; it owns the selection XdndSelection and converts it on request. On the first position the data of the best
// type offered is asked for ("text/uri-list": local file:// URIs, decoded to paths; else "text/plain;charset=utf-8"
// or "text/plain": a text; a URI list without local files falls back to a text); the window's owner hears the drag
// (kPlatInputDragEnter, kPlatInputDragOver, kPlatInputDrop or kPlatInputDragLeave) once the data is there,
// exactly as PlatWindow::deliver hands a headless drag, at the pointer in window pixels, and each position is
// answered (XdndStatus) with what the owner made of it. The effect offered to the owner is copy, which the
// protocol lets a target answer whatever was proposed, and the action proposed. A drag is accepted when the owner
// used it with an effect and the data has at least one item; a drop that was not accepted reaches the owner as
// kPlatInputDragLeave. The source hears XdndFinished before the owner hears the drop.
//
// Nothing waits on the other program: requests go out and their answers are taken when dispatch finds them, so a
// source that never answers leaves a drag that nothing has heard of yet, ended by its next XdndEnter, its
// XdndLeave or its window's end. Everything read from another program is bounded (the limits below); what breaks a
// limit, or is not what the protocol says, is refused: the drag carries no items and is not accepted.
#pragma once

#include "platform/plat_window.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <string>
#include <vector>

// The largest dragged data of one type taken (bytes); more is refused, as is data sent in pieces (INCR).
constexpr size_t kPlatXdndMaxDataBytes = size_t{1} << 20;
// Types read from a source's type list (XdndTypeList); the ones past this are not looked at.
constexpr int kPlatXdndMaxTypes = 64;
// Files in one drag; a longer list is refused.
constexpr size_t kPlatXdndMaxFiles = 4096;

class PlatXdnd;

// [UI thread] The protocol on connection c: asks the server for the protocol's atoms and waits for them (with the
// connection's set-up, the back end's one wait). Null when memory runs out or the server does not answer.
PlatXdnd* plat_xdnd_open(xcb_connection_t* c);
// [UI thread] Forgets a drag in progress without telling anybody (the connection is closing) and frees the state.
// When messages have gone to a source, first waits until the server has handled them (one round trip): a server
// may drop what it has not read of a connection that closes, and a source waits for the end of its drag. Null
// does nothing.
void plat_xdnd_close(PlatXdnd* xdnd);
// [UI thread] Our window id, on the screen of root, takes drops for window: marks it XdndAware.
void plat_xdnd_add(PlatXdnd* xdnd, uint32_t id, uint32_t root, PlatWindow* window);
// [UI thread] Window id goes away: a drag onto it ends without its owner hearing more (a source that dropped hears
// the drop refused).
void plat_xdnd_remove(PlatXdnd* xdnd, uint32_t id);
// [UI thread] An event read from the connection: true when it belongs to a drag (it is handled then; the owner may
// hear of it). A source's message to a window of ours that takes no drops is swallowed too.
bool plat_xdnd_handle(PlatXdnd* xdnd, const xcb_generic_event_t* event);
// [UI thread] Takes the replies of the server a drag waits for, those that are there (never waits), and goes on
// with the drag.
void plat_xdnd_poll(PlatXdnd* xdnd);

// What a "text/uri-list" names.
enum PlatUriList : int {
    kPlatUriListFiles,   // at least one local file: paths holds them
    kPlatUriListNoFiles, // well formed, no local file (other schemes, other hosts, broken URIs): paths is empty
    kPlatUriListRefused, // more than kPlatXdndMaxFiles files: paths is empty
};

// The local files of a "text/uri-list" (lines ending in CR LF or LF; '#' begins a comment line): every URI that
// names a local file on the machine hostName (platform/plat_fileuri.h), in their order. A URI that does not is left
// out.
PlatUriList plat_xdnd_parse_uri_list(const char* bytes, size_t size, const std::string& hostName,
                                     std::vector<std::string>& paths);
