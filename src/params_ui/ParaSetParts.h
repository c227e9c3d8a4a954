// Small builders of the single-parameter dialog's controls, shared by the
// files of the dialog.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>

#include "shell/ui/Controls.h"

namespace kivo::paraset {

inline QLabel* Lbl(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

inline QComboBox* Combo(QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

inline QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

inline TRadioGroup* Radio(QWidget* parent, const char* name, const QString& title, const QStringList& items) {
    auto* g = new TRadioGroup(parent);
    g->setObjectName(name);
    g->setTitle(title);
    g->setItems(items);
    return g;
}

// Replaces a list's items without change events.
inline void Fill(QComboBox* c, const QStringList& items) {
    const QSignalBlocker b(c);
    c->clear();
    c->addItems(items);
}

// "<prefix><from>" .. "<prefix><to>".
inline QStringList Numbered(const char* prefix, int from, int to) {
    QStringList l;
    for (int k = from; k <= to; ++k) l << QString::fromStdString(prefix + std::to_string(k));
    return l;
}

}  // namespace kivo::paraset
