#include <gtest/gtest.h>
#include "canvas/VectorCanvas.h"
TEST(CanvasState, Placeholder) { VectorCanvas c; }
