/*
 * Builds the application page and the notice pages as HTML strings. Both kinds start with Head,
 * which escapes the title and the nonce and embeds the custom CSS in a style element that carries
 * the nonce. Every value inserted into the page goes through Escape.
 */
#include "platform/web/app/page.h"

namespace {

// Escapes the five characters that could start a tag or close a quoted attribute, so one result
// serves both text and double-quoted attributes. For example, a"b becomes a&quot;b.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Head(const WebSettings& settings, const std::string& styleNonce) {
  std::string css = settings.customCss;
  // The CSS goes in unescaped. Only "</" is rewritten, so "</style>" becomes "<\/style>" and
  // cannot end the element. The replacement contains no "</", so the loop ends.
  for (size_t at; (at = css.find("</")) != std::string::npos;) css.replace(at, 2, "<\\/");
  return "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, "
         "maximum-scale=1, user-scalable=no\">\n<title>" +
         Escape(settings.title) +
         "</title>\n<link rel=\"stylesheet\" href=\"/m/tramonda.css\">\n<style nonce=\"" +
         Escape(styleNonce) + "\">\n" + css + "\n</style>\n";
}

}  // namespace

std::string ApplicationPage(const WebSettings& settings, const std::string& sessionId,
                            const std::string& styleNonce) {
  // The session id goes in a meta element. The connection texts go in data attributes of the body
  // element.
  return Head(settings, styleNonce) + "<meta name=\"tramonda-session\" content=\"" +
         Escape(sessionId) + "\">\n</head>\n<body data-error-text=\"" +
         Escape(settings.connectionErrorText) + "\" data-retry-text=\"" +
         Escape(settings.connectionRetryText) +
         "\">\n<div id=\"loading\"><div class=\"loading-indicator\">Carregando...</div></div>\n"
         "<div id=\"app\"></div>\n<script type=\"module\" src=\"/m/tramonda.js\"></script>\n</body></html>\n";
}

std::string NoticePage(const WebSettings& settings, const std::string& notice,
                       const std::string& styleNonce, int refreshSeconds) {
  // With zero or a negative value, no refresh element is added.
  const std::string refresh = refreshSeconds > 0 ? "<meta http-equiv=\"refresh\" content=\"" +
                                                       std::to_string(refreshSeconds) + "\">\n"
                                                 : "";
  return Head(settings, styleNonce) + refresh + "</head>\n<body><p class=\"tm-notice\">" +
         Escape(notice) + "</p></body></html>\n";
}
