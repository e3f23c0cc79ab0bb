// The render procedures the AAX description registers, one per supported stem layout. The host calls them on its
// audio thread with the contexts (NorixAAXContext) of every instance using that layout; each instance is rendered
// by its wrapper (Norix_AAX_Wrapper::renderInstance).
#pragma once

// The stem layouts of the library's components.
enum class NorixAAXLayout { MonoMono, MonoStereo, StereoStereo };

// [audio thread]
void processAlgorithmStereoStereo(void* const instancesBegin[], const void* instancesEnd);
void processAlgorithmMonoStereo(void* const instancesBegin[], const void* instancesEnd);
void processAlgorithmMonoMono(void* const instancesBegin[], const void* instancesEnd);
