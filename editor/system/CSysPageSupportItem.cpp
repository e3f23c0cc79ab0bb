/*
 * Builds the version line once, at construction, and draws it above the fixed credit lines, with a
 * button box at the row's lower left. The draw and the press take the box from the same method, so
 * the area that reacts is the area that is drawn. A press inside it has the effect write the
 * support file.
 */
#include "editor/system/CSysPageSupportItem.h"

#include "editor/common/GuiColours.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/ProductIdentity.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/VestoEvents.h"

#include <cstdio>

namespace {

constexpr const char* kArchitecture = "64bit";
constexpr double kLineFontSize = 9.0;
constexpr double kLinePitch = 8.0;

} // namespace

const char* const CSysPageSupportItem::kCreditLines[kCreditLineCount] = {
    "Four-band mastering compressor with band limiters and rhythmic DPC modulation",
    "Designed and built by the Brackmoor audio team",
    "Texts set in Liberation Sans (SIL Open Font License)",
    "Questions? Press Support and send us the file it writes to your desktop",
};

CSysPageSupportItem::CSysPageSupportItem(CSysPageDisplay* ownerPage, CMBCPlugin* mbcEffect)
    : CSysPageItem(ownerPage), effect(mbcEffect)
{
    // A missing effect or a null name becomes the empty text, because %s must not get a null
    // pointer. snprintf cuts a text that is too long and still ends it with a zero.
    const char* interfaceName = effect != nullptr ? effect->getHostInterfaceName() : "";
    snprintf(versionText, sizeof(versionText), "Version: %s - v%s %s (%s)", kProductName, kProductVersionText,
             kArchitecture, interfaceName != nullptr ? interfaceName : "");
}

CViewRect CSysPageSupportItem::getSupportBox() const
{
    return CViewRect(rect.left + 5.0, rect.bottom - 20.0, rect.left + 45.0, rect.bottom - 8.0);
}

int CSysPageSupportItem::onMouseDown(const CViewPoint& where, const int32_t&)
{
    const CViewRect box = getSupportBox();
    if (where.x < box.left || where.x > box.right || where.y < box.top || where.y > box.bottom)
        return Vesto::kMouseNotHandled;
    if (effect != nullptr)
        effect->writeSupportFile();
    return Vesto::kMouseHandled;
}

void CSysPageSupportItem::draw(CPaintContext* context)
{
    if (context == nullptr)
        return;
    context->setFont(Vesto::defaultFont, kLineFontSize, 0);
    context->setFontColor(kGuiAmber);
    // Line height and pitch are both 8, so the lines touch without overlapping: the version spans
    // top + 2 to top + 10, the fourth credit line top + 34 to top + 42.
    CViewRect line(rect.left, rect.top + 2.0, rect.right, rect.top + 10.0);
    context->drawString(versionText, line, true, 1);
    for (const char* credit : kCreditLines) {
        line.offset(0.0, kLinePitch);
        context->drawString(credit, line, true, 1);
    }
    const CViewRect box = getSupportBox();
    context->setLineWidth(1.0);
    context->setLineColor(kGuiPaleBlue200);
    context->drawRect(box, 0);
    // The text size follows the box: 12 high less 2 gives 10.
    context->setFont(Vesto::defaultFont, box.bottom - box.top - 2.0, 1);
    context->setFontColor(kGuiPaleBlue200);
    context->drawString("Support", box, true, 1);
}
