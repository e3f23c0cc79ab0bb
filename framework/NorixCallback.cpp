/*
 * Default answers for a host that supports nothing: notifications do nothing, requests report
 * failure and queries return a fixed value, so an adapter overrides only what its host offers.
 */
#include "framework/NorixCallback.h"

namespace Norix {

NorixCallback::~NorixCallback() = default;
void NorixCallback::reserved0() {}
void NorixCallback::masterIdle() {}
int NorixCallback::reserved2() { return 0; }
// The buffer is left untouched, so a caller must check the result before reading the text.
bool NorixCallback::getHostVendorString(char*) { return false; }
bool NorixCallback::getHostProductString(char*) { return false; }
int NorixCallback::getHostVendorVersion() { return -1; }
bool NorixCallback::updateDisplay() { return false; }
bool NorixCallback::ioChanged() { return false; }
bool NorixCallback::setNumInputs(int) { return false; }
bool NorixCallback::setNumOutputs(int) { return false; }
int NorixCallback::setLatency(int) { return 0; }
bool NorixCallback::beginEdit(int) { return false; }
bool NorixCallback::endEdit(int) { return false; }
void NorixCallback::setParameterAutomated(int, float) {}
// NorixOS::getTempo gives the same value when it has no host.
float NorixCallback::getTempo() { return 10.0f; }
int NorixCallback::getHostInterface() { return 0; }
void NorixCallback::parametersChanged() {}
void NorixCallback::valuesLoaded() {}
void NorixCallback::beginEditorLoad() {}
void NorixCallback::endEditorLoad() {}

} // namespace Norix
