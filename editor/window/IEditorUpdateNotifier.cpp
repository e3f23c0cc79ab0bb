/*
 * Keeps the registered notifier factory in an atomic pointer, stored with release and loaded with
 * acquire, null until one is set.
 */
#include "editor/window/IEditorUpdateNotifier.h"

#include <atomic>

namespace {

std::atomic<EditorUpdateNotifierFactory> g_updateNotifierFactory{nullptr};

} // namespace

void setEditorUpdateNotifierFactory(EditorUpdateNotifierFactory factory)
{
    g_updateNotifierFactory.store(factory, std::memory_order_release);
}

EditorUpdateNotifierFactory getEditorUpdateNotifierFactory()
{
    return g_updateNotifierFactory.load(std::memory_order_acquire);
}
