// Host services: what a host-format adapter offers the effect. Each adapter derives from this class and overrides
// what its host supports; every operation has a harmless default. The effect reaches its host only through it.
#pragma once

namespace Norix {

// Host-interface codes returned by getHostInterface.
enum HostInterface : int {
    kHostInterfaceNone = 0,
    kHostInterfaceVst2 = 1,
    kHostInterfaceVst3 = 2,
    kHostInterfaceRtas = 3,
    kHostInterfaceAu = 4,
    kHostInterfaceAax = 5,
    kHostInterfaceNorix = 6,
};

class NorixCallback {
public:
    virtual ~NorixCallback();

    virtual void reserved0();                          // not called
    virtual void masterIdle();                         // [main thread]
    virtual int reserved2();                           // not called
    virtual bool getHostVendorString(char* text);      // [main thread] writes at most 64 bytes; default false
    virtual bool getHostProductString(char* text);     // [main thread] writes at most 64 bytes; default false
    virtual int getHostVendorVersion();                // [main thread] default -1
    virtual bool updateDisplay();                      // [main thread]
    virtual bool ioChanged();                          // [main thread]
    // [main thread] The number of stereo busses each way (not channels).
    virtual bool setNumInputs(int busses);
    virtual bool setNumOutputs(int busses);
    virtual int setLatency(int samples);               // [main thread]
    virtual bool beginEdit(int hostIndex);             // [UI thread] opens a host gesture on that parameter
    virtual bool endEdit(int hostIndex);               // [UI thread] closes it
    // [UI thread, or the thread that set the parameter] Sends the normalized value to the host as automation.
    virtual void setParameterAutomated(int hostIndex, float normalized);
    virtual float getTempo();                          // [any thread] beats per minute; default 10.0
    virtual int getHostInterface();                    // [any thread] one of HostInterface; default 0
    virtual void parametersChanged();                  // [main thread]
    // [the thread that loads, while it loads] A whole state or preset has been loaded into the effect, by the host
    // or by the editor: its values are where the exchange with the host stands from now on, and what the host and
    // the effect said to each other of them before counts for nothing after it. Calls the host nothing.
    virtual void valuesLoaded();
    // [UI thread] The editor loads a preset into the effect (a whole one or a band's) between these two calls: begin
    // comes before any value is set, end once every value is in (before valuesLoaded of a whole one). The values the
    // load changes reach the host as the editor's own edits do. Neither is called for the host's own loads.
    virtual void beginEditorLoad();
    virtual void endEditorLoad();
};

} // namespace Norix
