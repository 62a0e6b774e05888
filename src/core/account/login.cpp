/*
 * Logs a member in by putting the name and password into the login address and looking for the
 * success text in the decoded answer; a success and a logout both write the cookies back.
 */
#include "account/login.h"

#include "account/remembered_login.h"
#include "base/form_encoding.h"
#include "net/site_cookies.h"
#include "net/site_request.h"
#include "base/gbk_literal.h"

GbkText LoginUrl(const GbkText& siteBaseUrl, const GbkText& userName, const GbkText& password) {
  return siteBaseUrl + "/login.php?username=" + FormEncode(userName) +
         "&password=" + FormEncode(password) + "&usecookie=2592000&action=login";
}

bool LogIn(const GbkText& siteBaseUrl, const LoginForm& form) {
  if (form.rememberPassword) SaveRememberedCredentials({form.userName, form.password});
  const GbkText answer =
      FormDecode(SiteRequestText(LoginUrl(siteBaseUrl, form.userName, form.password)));
  if (FindText(answer, "登录成功"_gbk) == -1) return false;
  // A refused login never reaches RefreshSiteCookies.
  RefreshSiteCookies(siteBaseUrl);
  return true;
}

void LogOut(const GbkText& siteBaseUrl) {
  RefreshSiteCookies(siteBaseUrl);
}
