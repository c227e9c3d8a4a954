// Translation of a window and its components from the caption file, and
// the conversions between the core's UTF-8 texts and Qt's.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace kivo {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline std::string S(const QString& s) { return s.toStdString(); }

// Translates the window (its title) and every named component it owns;
// the section is the window's object name.
void LoadCaptions(QWidget* form);
// The same with a section given by the caller.
void LoadCaptionsEx(QWidget* form, const std::string& section);

// Message of the window's own section.
QString GetFormMsg(const QWidget* form, int id, const std::string& def);

// Name of the dynamic property that carries a component's font character set.
inline constexpr const char* kFontCharsetProperty = "fontCharset";

}  // namespace kivo
