/*
 * Feeds points straight into the canvas's single current path, so other path drawing on that
 * canvas must not come between construction and draw. The offset is read once, so later changes to
 * the context's offset do not reach the builder. Without a context or canvas every call does
 * nothing.
 */
#include "toolkit/drawing/CPathBuilder.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CPaintContext.h"

CPathBuilder::CPathBuilder(CPaintContext* context)
{
    if (context == nullptr)
        return;
    offsetX = context->getOffset().x;
    offsetY = context->getOffset().y;
    canvas = context->getCanvas();
    if (canvas != nullptr)
        canvas->resetPath();
}

void CPathBuilder::moveTo(const CViewPoint& p)
{
    if (canvas != nullptr)
        canvas->moveTo(static_cast<float>(p.x) + offsetX, static_cast<float>(p.y) + offsetY);
}

void CPathBuilder::lineTo(const CViewPoint& p)
{
    if (canvas != nullptr)
        canvas->lineTo(static_cast<float>(p.x) + offsetX, static_cast<float>(p.y) + offsetY);
}

void CPathBuilder::closePolygon()
{
    if (canvas != nullptr)
        canvas->closePolygon();
}

void CPathBuilder::draw(int style)
{
    if (canvas == nullptr)
        return;
    // The canvas's modes are 0 fill, 1 stroke and 2 both, so styles 0 and 1 swap.
    const int mode = style == 1 ? 0 : style == 0 ? 1 : 2;
    const double saved = canvas->getMasterAlpha();
    canvas->setMasterAlpha(alpha / 255.0);
    canvas->drawPath(mode);
    canvas->setMasterAlpha(saved);
}
