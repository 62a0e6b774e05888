#pragma once

// The look of the account's links ("会员登录", "返回书签", "退出登陆").

class ClickLabel;

enum class AccountLinkPlace {
  kInside,       // inside a panel
  kOnFrameLine,  // on its group's frame line, like a second title
};

// Blue text; a link on a frame line paints its own background over the line.
void StyleAccountLink(ClickLabel& link, AccountLinkPlace place);
