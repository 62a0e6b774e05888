/*
 * Builds the registration address from the four form values, sends it, and reads the decoded
 * answer for a success text and the site's stated reason.
 */
#include "account/sign_up.h"

#include "base/form_encoding.h"
#include "net/site_request.h"
#include "base/gbk_literal.h"
#include "scrape/markers.h"

GbkText SignUpUrl(const GbkText& siteBaseUrl, const SignUpForm& form) {
  return siteBaseUrl + "/register.php?username=" + FormEncode(form.userName) +
         "&password=" + FormEncode(form.password) +
         "&repassword=" + FormEncode(form.repeatedPassword) + "&email=" + FormEncode(form.email) +
         "&sex=0&qq=&url=&action=newuser&submit=%CC%E1+%BD%BB";
}

SignUpResult CutSignUpAnswer(std::string_view answer) {
  SignUpResult result;
  const GbkText reason = TextBetween(answer, "<br />错误原因："_gbk, "<br /><br />请"_gbk);
  result.reason = ReplaceSubtext(reason, "<br />", "\r\n", 1, -1, true);
  // Success is decided from the whole answer, apart from whether a reason was found, so both
  // fields may be set at once.
  result.success = FindText(answer, "注册成功"_gbk) != -1;
  return result;
}

SignUpResult SendSignUp(const GbkText& siteBaseUrl, const SignUpForm& form) {
  return CutSignUpAnswer(FormDecode(SiteRequestText(SignUpUrl(siteBaseUrl, form))));
}
