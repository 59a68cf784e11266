// The player's language: chosen from the environment as gettext chooses, the game's translations
// and Qt's own for it, and the texts looked up in them.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/app.h"
#include "runtime/basic.h"
#include "runtime/internal/detail.h"

namespace rt::detail {

std::vector<std::string> WantedLanguages(const std::function<std::string(const char*)>& env) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    locale = env(name);
    if (!locale.empty()) break;
  }
  // The C locale means the program's own texts, whatever LANGUAGE lists, as in gettext.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return {};
  const std::string list = env("LANGUAGE");
  std::vector<std::string> entries;
  if (list.empty()) {
    entries.push_back(locale);
  } else {
    size_t from = 0;
    for (size_t colon; (colon = list.find(':', from)) != std::string::npos; from = colon + 1)
      entries.push_back(list.substr(from, colon - from));
    entries.push_back(list.substr(from));
  }
  std::vector<std::string> wanted;
  auto add = [&wanted](const std::string& l) {
    if (!l.empty() && std::find(wanted.begin(), wanted.end(), l) == wanted.end())
      wanted.push_back(l);
  };
  for (std::string e : entries) {
    // "de_AT.UTF-8@euro": the codeset and the modifier say nothing of the language.
    e = e.substr(0, e.find_first_of(".@"));
    if (e == "C" || e == "POSIX") e = "en";
    add(e);
    add(e.substr(0, e.find('_')));
  }
  return wanted;
}

std::string ChooseLanguage(const std::function<std::string(const char*)>& env,
                           const std::function<std::string(const std::string&)>& file) {
  for (const std::string& l : WantedLanguages(env)) {
    // English is the program's own: a player who lists it first gets it.
    if (l == "en" || l.rfind("en_", 0) == 0) return "";
    if (QFileInfo(QString::fromStdString(file(l))).isFile()) return l;
  }
  return "";
}

namespace {

struct Translations {
  std::function<std::string(const std::string&)> file;
  bool chosen = false;
  std::string language;
  std::unique_ptr<QTranslator> game, qt;
};
Translations& State() {
  static Translations t;
  return t;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void Choose() {
  Translations& t = State();
  if (t.chosen) return;
  t.chosen = true;
  if (!t.file) return;
  if (const std::string l = ChooseLanguage(Env, t.file); !l.empty()) SetLanguage(l);
}

}  // namespace

bool SetLanguage(const std::string& language) {
  Translations& t = State();
  t.chosen = true;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (t.game) app->removeTranslator(t.game.get());
    if (t.qt) app->removeTranslator(t.qt.get());
  }
  t.game.reset();
  t.qt.reset();
  t.language.clear();
  if (language.empty() || !t.file) return language.empty();
  const QString path = QString::fromStdString(t.file(language));
  auto game = std::make_unique<QTranslator>();
  if (!QFileInfo(path).isFile() || !game->load(path)) return false;
  t.game = std::move(game);
  t.language = language;
  // Qt's own texts, such as the dialogs' buttons, where Debian's translations of Qt are there.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(QStringLiteral("qt_") + QString::fromStdString(language),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    t.qt = std::move(qt);
  if (QCoreApplication* app = QCoreApplication::instance()) InstallTranslations(*app);
  return true;
}

void InstallTranslations(QCoreApplication& app) {
  Choose();
  Translations& t = State();
  if (t.qt) app.installTranslator(t.qt.get());
  if (t.game) app.installTranslator(t.game.get());
}

std::string Language() {
  Choose();
  return State().language;
}

}  // namespace rt::detail

namespace rt {

void UseTranslations(std::function<std::string(const std::string& language)> file) {
  detail::State().file = std::move(file);
  detail::State().chosen = false;
}

std::string Tr(const char* context, const char* text) {
  detail::Choose();
  const detail::Translations& t = detail::State();
  if (!t.game) return text;
  const QString translated = t.game->translate(context, text);
  return translated.isEmpty() ? std::string(text) : translated.toStdString();
}

std::string Arg(std::string text, std::initializer_list<std::string> values) {
  // One pass, so that a value holding "%2" is never itself replaced.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        static_cast<size_t>(text[i + 1] - '1') < values.size()) {
      out += *(values.begin() + (text[i + 1] - '1'));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace rt
