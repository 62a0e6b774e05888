/*
 * Gives account links their blue text and, on a frame line, an opaque background.
 */
#include "gui/account/account_links.h"

#include "gui/kit/click_label.h"

namespace {

constexpr int kLinkColor = 0xFF0000;  // BGR: blue

}  // namespace

void StyleAccountLink(ClickLabel& link, AccountLinkPlace place) {
  link.SetTextColor(kLinkColor);
  if (place == AccountLinkPlace::kOnFrameLine) {
    // With both attributes cleared and autofill on, the label fills its background over the group
    // frame.
    link.setAttribute(Qt::WA_TranslucentBackground, false);
    link.setAttribute(Qt::WA_NoSystemBackground, false);
    link.setAutoFillBackground(true);
  }
}
