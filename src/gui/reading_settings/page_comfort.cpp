/*
 * Applies the reading settings to chapter pages by adding a script to a web profile, and carries
 * the page's own colour and font choices back into those settings. The script runs at document
 * creation and defines window.tavelinComfort, which holds the values, keeps a style element up to
 * date and offers paging calls. On DOMContentLoaded it also splits the chapter text into
 * paragraphs and wraps the page's SetColor and ChangeFont so that they log prefixed JSON.
 * InstallPageComfort puts the script back whenever ReadingComfort emits changed.
 * TakePageComfortMessage reads the logged messages and changes the settings.
 */
#include "gui/reading_settings/page_comfort.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "gui/reading_settings/reading_comfort.h"
#include "reading_settings/reading_settings.h"

namespace {

// Used to find and remove the previous copy before a new one is inserted, so the profile keeps one
// copy at a time.
constexpr char kScriptName[] = "tavelin-comfort";
// The same text the script's report() puts before its JSON.
constexpr char kMessagePrefix[] = "tavelin-comfort:";

// The page's own list of CJK fonts (page.css), behind a chosen family.
constexpr char kFontFallbacks[] =
    "\"Noto Serif CJK SC\", \"Source Han Serif SC\", \"Noto Serif SC\", \"Noto Sans CJK SC\", "
    "\"Source Han Sans SC\", \"WenQuanYi Micro Hei\", serif";

// The page's ChangeFont names and their sizes (page.css).
struct PageFont {
  const char* name;
  int px;
};
// Read both ways: ValuesOf maps a size to its name, and TakePageComfortMessage maps a name to its
// size. A size not listed, such as 20, matches no name.
constexpr PageFont kPageFonts[] = {{"fonts_big", 22}, {"fonts_mesne", 18}, {"fonts_small", 15}};

// Builds the object that tavelinComfort.apply reads; its key names must match the ones the script
// uses.
QJsonObject ValuesOf(const ReadingSettings& settings, const ColourScheme& scheme) {
  QJsonObject values;
  values["background"] = QString::fromUtf8(scheme.background.data(), scheme.background.size());
  values["text"] = QString::fromUtf8(scheme.text.data(), scheme.text.size());
  values["link"] = QString::fromUtf8(scheme.link.data(), scheme.link.size());
  values["muted"] = QString::fromUtf8(scheme.muted.data(), scheme.muted.size());
  values["dark"] = scheme.dark;
  // The family is cleaned of quotes and of what could end a style value.
  const QString family = QString::fromStdString(settings.fontFamily);
  // An empty family gives only the fallback list. Otherwise the family is quoted and put first,
  // for example "\"Kai\", \"Noto Serif CJK SC\", …".
  values["font"] =
      family.isEmpty() ? QString(kFontFallbacks) : "\"" + family + "\", " + QString(kFontFallbacks);
  values["size"] = settings.fontSizePx;
  // Percentages become ratios: 150 gives a line height of 1.5. The gap is used in em, so 80 gives
  // 0.8em.
  values["line"] = settings.lineHeightPercent / 100.0;
  values["gap"] = settings.paragraphGapPercent / 100.0;
  values["width"] = settings.columnWidthEm;
  // Stays -1 when the scheme is not one of the page's own; the script then neither marks a colour
  // nor stores one. The loop runs until PageColourScheme returns null.
  int pageColour = -1;
  for (int i = 0; PageColourScheme(i); ++i)
    if (PageColourScheme(i)->name == scheme.name) pageColour = i;
  values["pageColour"] = pageColour;
  QString pageFont;
  for (const PageFont& font : kPageFonts)
    if (font.px == settings.fontSizePx) pageFont = font.name;
  values["pageFont"] = pageFont;
  return values;
}

QString Json(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Runs in the page's own world from the moment the document is created.
// Everything it changes is the page's DOM and style, never the file.
constexpr char kScript[] = R"JS(
(function () {
  if (window.tavelinComfort) return;
  var values = null;
  var style = null;
  var landed = false;
  var keeper = null;
  var stopped = ["selectstart", "select", "dragstart", "copy", "beforecopy", "cut"];

  function styleText(v) {
    return ":root{--tavelin-background:" + v.background + ";--tavelin-text:" + v.text +
      ";--tavelin-link:" + v.link + ";--tavelin-muted:" + v.muted + ";--tavelin-font:" + v.font +
      ";--tavelin-size:" + v.size + "px;--tavelin-line:" + v.line + ";--tavelin-gap:" + v.gap +
      "em;--tavelin-width:" + v.width + "em;}" +
      "html,body{background:var(--tavelin-background)!important;}" +
      "body{color:var(--tavelin-text)!important;font-family:var(--tavelin-font)!important;" +
      "font-size:var(--tavelin-size)!important;line-height:var(--tavelin-line)!important;" +
      "max-width:var(--tavelin-width)!important;margin-left:auto!important;" +
      "margin-right:auto!important;}" +
      "body a{color:var(--tavelin-link)!important;}" +
      "#shop,#tips,.status{color:var(--tavelin-muted)!important;}" +
      "#shop,#tips{border-color:" + (v.dark ? "rgba(255,255,255,.12)" : "rgba(0,0,0,.12)") +
      "!important;}" +
      "p.tavelin-paragraph{margin:0 0 var(--tavelin-gap) 0;}" +
      "html,body,body *{-webkit-user-select:text!important;user-select:text!important;}";
  }

  function placeStyle() {
    var root = document.documentElement;
    if (!root) return false;
    if (!style) {
      style = document.createElement("style");
      style.id = "tavelin-comfort";
    }
    if (style.parentNode !== root) root.appendChild(style);
    if (values) style.textContent = styleText(values);
    return true;
  }

  // The chapter text is lines of text between <br> tags: each run of text
  // becomes a paragraph, so that the space between paragraphs can be set.
  function setParagraphsApart() {
    var shop = document.getElementById("shop");
    var tips = document.getElementById("tips");
    if (!shop || !tips || shop.parentNode !== tips.parentNode || tips.dataset.tavelinDone) return;
    tips.dataset.tavelinDone = "1";
    var groups = [[]];
    for (var node = shop.nextSibling; node && node !== tips; node = node.nextSibling) {
      if (node.nodeName === "BR") {
        groups.push([]);
      } else if (node.nodeName !== "SCRIPT") {
        groups[groups.length - 1].push(node);
      }
    }
    groups.forEach(function (group) {
      var text = group.map(function (n) { return n.textContent; }).join("");
      var hasElement = group.some(function (n) { return n.nodeType === 1; });
      if (!hasElement && !text.replace(/[\s\u00a0]/g, "")) return;
      var p = document.createElement("p");
      p.className = "tavelin-paragraph";
      group.forEach(function (n) { p.appendChild(n); });
      tips.parentNode.insertBefore(p, tips);
    });
    var brs = [];
    for (var n = shop.nextSibling; n && n !== tips; n = n.nextSibling)
      if (n.nodeName === "BR") brs.push(n);
    brs.forEach(function (br) { br.parentNode.removeChild(br); });
  }

  // The head's handlers forbid selecting and copying: lifted here.
  function liftSelectionBans() {
    var body = document.body;
    if (!body) return;
    ["onselectstart", "onselect", "ondragstart", "oncopy", "onbeforecopy", "oncut"].forEach(
      function (name) { body.removeAttribute(name); body[name] = null; });
  }

  function markPageChoices() {
    if (!values) return;
    var colours = document.querySelectorAll(".colors a");
    for (var i = 0; i < colours.length; i++)
      colours[i].classList.toggle("chosen", colours[i].id === "color" + values.pageColour);
    ["font_1", "font_2", "font_3"].forEach(function (cls, i) {
      var link = document.querySelector("." + cls);
      var names = ["fonts_big", "fonts_mesne", "fonts_small"];
      if (link) link.classList.toggle("chosen", names[i] === values.pageFont);
    });
    // The page's script reads its choices from here: it then agrees.
    try {
      if (values.pageColour >= 0) localStorage.setItem("tavelin.color", String(values.pageColour));
      if (values.pageFont) localStorage.setItem("tavelin.font", values.pageFont);
    } catch (e) {}
  }

  function report(what) {
    console.log("tavelin-comfort:" + JSON.stringify(what));
  }

  // The page's own colour and size links keep working and are remembered.
  function followPageLinks() {
    var setColor = window.SetColor;
    if (typeof setColor === "function" && !setColor.tavelin) {
      window.SetColor = function (index) {
        var result = setColor.apply(this, arguments);
        report({ pageColour: Number(index) });
        return result;
      };
      window.SetColor.tavelin = true;
    }
    var changeFont = window.ChangeFont;
    if (typeof changeFont === "function" && !changeFont.tavelin) {
      window.ChangeFont = function (name) {
        var result = changeFont.apply(this, arguments);
        report({ pageFont: String(name) });
        return result;
      };
      window.ChangeFont.tavelin = true;
    }
  }

  function screenStep() {
    var line = parseFloat(getComputedStyle(document.body || document.documentElement).lineHeight);
    if (!(line > 0)) line = 32;
    return Math.max(40, window.innerHeight - 2 * line);
  }

  function bottom() {
    var root = document.scrollingElement || document.documentElement;
    return Math.max(0, root.scrollHeight - window.innerHeight);
  }

  stopped.forEach(function (type) {
    window.addEventListener(type, function (e) { e.stopImmediatePropagation(); }, true);
  });

  window.tavelinComfort = {
    apply: function (v) {
      values = v;
      placeStyle();
      markPageChoices();
    },
    pageDown: function () {
      landed = false;
      if (window.scrollY >= bottom() - 2) return "end";
      window.scrollTo(0, Math.min(bottom(), window.scrollY + screenStep()));
      return "moved";
    },
    pageUp: function () {
      landed = false;
      if (window.scrollY <= 2) return "top";
      window.scrollTo(0, Math.max(0, window.scrollY - screenStep()));
      return "moved";
    },
    toStart: function () { landed = false; window.scrollTo(0, 0); return "moved"; },
    toEnd: function () { landed = false; window.scrollTo(0, bottom()); return "moved"; },
    // The end of a chapter just opened: the page stays at its end while it
    // still grows (its own start-up and ours lay it out again after the
    // load), until the reader moves it (the reader's keys come as the calls
    // above, the mouse and the wheel as the page's own events).
    landAtEnd: function () {
      landed = true;
      window.scrollTo(0, bottom());
      if (!keeper && window.ResizeObserver) {
        keeper = new ResizeObserver(function () { if (landed) window.scrollTo(0, bottom()); });
        keeper.observe(document.documentElement);
        if (document.body) keeper.observe(document.body);
        ["wheel", "keydown", "mousedown", "touchstart"].forEach(function (type) {
          window.addEventListener(type, function () { landed = false; }, true);
        });
      }
      return "moved";
    }
  };

  if (!placeStyle()) {
    var watch = new MutationObserver(function () { if (placeStyle()) watch.disconnect(); });
    watch.observe(document, { childList: true });
  }
  document.addEventListener("DOMContentLoaded", function () {
    placeStyle();
    liftSelectionBans();
    setParagraphsApart();
    followPageLinks();
    markPageChoices();
  });
  if (location.hash === "#tavelin-end") {
    document.addEventListener("DOMContentLoaded", function () { tavelinComfort.landAtEnd(); });
    window.addEventListener("load", function () { tavelinComfort.landAtEnd(); });
  }
  // The page's own start-up marks its remembered choices: ours come after.
  window.addEventListener("load", function () {
    setTimeout(function () { liftSelectionBans(); markPageChoices(); }, 0);
  });
})();
)JS";

// Any existing copy is removed before the new one is built, and the new one is built from the
// current settings. Running at document creation in the main world lets the style go in before the
// content and lets the script wrap the page's own functions. Subframes are left alone.
void PutScript(QWebEngineProfile* profile) {
  QWebEngineScriptCollection* scripts = profile->scripts();
  for (const QWebEngineScript& old : scripts->find(kScriptName)) scripts->remove(old);
  ReadingComfort& comfort = ReadingComfort::Instance();
  QWebEngineScript script;
  script.setName(kScriptName);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // The source ends with an apply call, so a new document has its values as soon as the script
  // runs.
  script.setSourceCode(PageComfortSource(comfort.Settings(), comfort.Scheme()));
  scripts->insert(script);
}

}  // namespace

QString PageComfortSource(const ReadingSettings& settings, const ColourScheme& scheme) {
  // The script returns early if window.tavelinComfort exists, so running it twice in one page does
  // not add listeners twice. Its paging calls answer "end", "top" or "moved", the answers PageStep
  // checks.
  return QString::fromUtf8(kScript) + PageComfortCall(settings, scheme);
}

QString PageComfortCall(const ReadingSettings& settings, const ColourScheme& scheme) {
  // The leading check makes the call do nothing on a page where the script has not run.
  return "window.tavelinComfort && tavelinComfort.apply(" + Json(ValuesOf(settings, scheme)) + ");";
}

void InstallPageComfort(QWebEngineProfile* profile) {
  PutScript(profile);
  // The connection is tied to the profile, so it ends when the profile is destroyed. Profile
  // scripts only reach documents created after the change.
  QObject::connect(&ReadingComfort::Instance(), &ReadingComfort::changed, profile,
                   [profile] { PutScript(profile); });
}

void TakePageComfortMessage(const QString& message) {
  // Messages without the prefix are ignored.
  if (!message.startsWith(kMessagePrefix)) return;
  // sizeof counts the terminating zero, hence the -1: this cuts off exactly the 16 prefix
  // characters. Invalid JSON gives an empty object, which ends in the final else and changes
  // nothing.
  const QJsonObject what =
      QJsonDocument::fromJson(message.mid(int(sizeof kMessagePrefix) - 1).toUtf8()).object();
  ReadingComfort& comfort = ReadingComfort::Instance();
  ReadingSettings settings = comfort.Settings();
  // A colour is taken before a font if a message carries both. An index that PageColourScheme does
  // not know, including the -1 default, changes nothing.
  if (what.contains("pageColour")) {
    const ColourScheme* scheme = PageColourScheme(what["pageColour"].toInt(-1));
    if (!scheme) return;
    settings.scheme = std::string(scheme->name);
  } else if (what.contains("pageFont")) {
    const QString name = what["pageFont"].toString();
    const PageFont* found = nullptr;
    for (const PageFont& font : kPageFonts)
      if (name == font.name) found = &font;
    if (!found) return;
    // Maps the page's font name to its size, for example "fonts_mesne" to 18.
    settings.fontSizePx = found->px;
  } else {
    return;
  }
  // Writes back the whole settings, with only the scheme or the font size changed.
  comfort.Change(settings);
}
