/*
 * Keeps the factory in one atomic, so threads can register and read it without a lock of their
 * own.
 */
#include "engine/effect/IMBCEditor.h"

#include <atomic>

namespace {
std::atomic<MBCEditorFactory> g_editorFactory{nullptr};
} // namespace

void setMBCEditorFactory(MBCEditorFactory factory)
{
    g_editorFactory.store(factory, std::memory_order_release);
}

MBCEditorFactory getMBCEditorFactory()
{
    return g_editorFactory.load(std::memory_order_acquire);
}
