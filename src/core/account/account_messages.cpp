/*
 * Fixed GBK texts of the account message boxes, and a helper that shows them as errors.
 */
#include "account/account_messages.h"

#include "base/desktop_seam.h"
#include "base/gbk_literal.h"

const GbkText& AccountMessageTitle() {
  return "提示"_gbk;
}

const GbkText& LoginFailedMessage() {
  return "用户名或密码错误！"_gbk;
}

void ShowAccountError(const GbkText& text) {
  Desktop().ShowMessage(text, AccountMessageTitle(), MessageIcon::kError);
}
