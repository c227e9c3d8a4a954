/*
 * Replaces the title of a window and the texts of its named child objects with entries of the
 * caption store, using keys built from object name, item number and language number. Both loaders
 * fill a Pass, translate the title, then walk the child objects and hand those that KindOf
 * recognises to TranslateComponent. Captions pass the text now on show as the default of the
 * lookup, so the pass can run again after a language change. The loaders differ in section, font
 * rule and a few kinds, and in the reach of an error: one component in LoadCaptions, the rest of
 * the pass in LoadCaptionsEx.
 */
#include "shell/ui/Captions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "shell/ui/Controls.h"
#include "shell/Globals.h"
#include "shell/Routines.h"
#include "shell/Texts.h"

namespace kivo {

namespace {

// Looks a key up in the caption store with the current text as default.
QString Cap(const std::string& section, const std::string& key, const QString& current) {
    IniStore store = IniCaption();
    // The store can be absent; the caller then gets its own text back and the window stays as it
    // was built.
    if (!store) return current;
    return Q(store->ReadString(section, key, S(current)));
}

// Qt names its internal helpers with a "qt_" prefix, such as the viewport of a scroll area. Those
// and nameless objects have no key of their own, so the loaders pass over them.
bool IsNamed(const QObject* o) {
    const QString n = o->objectName();
    return !n.isEmpty() && !n.startsWith("qt_");
}

// Only records the number as a dynamic property of the object; the font itself is not touched
// here.
void SetCharset(QObject* o, int charset) { o->setProperty(kFontCharsetProperty, charset); }

// The component kinds the loaders know, by exact class.
enum class Kind {
    None,
    Label,
    BitBtn,
    StaticText,
    GroupBox,
    MenuItem,
    Menu,
    CheckBox,
    TabWidget,
    RadioButton,
    ToolButton,
    RadioGroup,
    ListBox,
    CategoryButtons,
    StringGrid,
    ComboBox,
    ValueListEditor
};

// Compares the exact class name, so a subclass does not inherit the kind of its base.
// TValueListEditor, itself a QTableWidget, needs its own row, while TDropCombo has no Q_OBJECT and
// still reports "QComboBox". The names carry the namespace: renaming either without the table
// turns the kind into None, and the component is skipped without a message.
Kind KindOf(const QObject* o) {
    static const struct {
        const char* cls;
        Kind kind;
    } table[] = {
        {"QLabel", Kind::Label},
        {"QPushButton", Kind::BitBtn},
        {"kivo::TStaticText", Kind::StaticText},
        {"QGroupBox", Kind::GroupBox},
        {"QAction", Kind::MenuItem},
        {"QMenu", Kind::Menu},
        {"QCheckBox", Kind::CheckBox},
        {"QTabWidget", Kind::TabWidget},
        {"QRadioButton", Kind::RadioButton},
        {"QToolButton", Kind::ToolButton},
        {"kivo::TRadioGroup", Kind::RadioGroup},
        {"QListWidget", Kind::ListBox},
        {"kivo::TCategoryButtons", Kind::CategoryButtons},
        {"QTableWidget", Kind::StringGrid},
        {"QComboBox", Kind::ComboBox},
        {"kivo::TValueListEditor", Kind::ValueListEditor},
    };
    const char* cls = o->metaObject()->className();
    for (const auto& row : table)
        if (std::strcmp(cls, row.cls) == 0) return row.kind;
    return Kind::None;
}

void RebuildCombo(QComboBox* cb, const std::string& section, const std::string& name, const std::string& lang) {
    // The index is saved first because clear() resets it. Only item texts are carried over, so
    // this suits lists whose entries hold no icons or item data. Entry 2 of a box named cbMode in
    // language 1 is looked up as "cbMode.2.Cap.1".
    const int selected = cb->currentIndex();
    QStringList items;
    for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
    // Clearing and refilling would emit currentIndexChanged although the choice ends up the same.
    // The former state is kept so that a block set by the caller is not lifted at the end.
    const bool blocked = cb->blockSignals(true);
    cb->clear();
    for (int i = 0; i < items.size(); ++i)
        cb->addItem(Cap(section, name + "." + std::to_string(i) + ".Cap." + lang, items[i]));
    // Needed even for -1: adding the first entry to an empty box selects it, and this puts
    // "nothing chosen" back.
    cb->setCurrentIndex(selected);
    cb->blockSignals(blocked);
}

// What differs between the two loaders.
struct Pass {
    std::string section;
    std::string lang;
    std::optional<int> charset;  // no value: fonts are left alone
    bool lcEx = false;           // LoadCaptionsEx: no static-text hint, no list boxes,
                                 // no exception for bbModelOk, value lists translated
};

void Font(QObject* o, const Pass& p) {
    if (p.charset) SetCharset(o, *p.charset);
}

// Translates one component.
void TranslateComponent(QObject* o, Kind kind, const Pass& p) {
    const std::string& section = p.section;
    const std::string& lang = p.lang;
    const std::string name = S(o->objectName());
    // For a component named btnStart in language 2 this gives "btnStart.Cap.2".
    const std::string capKey = name + ".Cap." + lang;
    auto text = [&](auto* w) { w->setText(Cap(section, capKey, w->text())); };
    switch (kind) {
    case Kind::Label:
        Font(o, p);
        text(static_cast<QLabel*>(o));
        break;
    case Kind::BitBtn:
        Font(o, p);
        // In LoadCaptions the button named bbModelOk keeps its text; its character set has been
        // set all the same.
        if (p.lcEx || name != "bbModelOk") text(static_cast<QPushButton*>(o));
        break;
    case Kind::StaticText: {
        auto* w = static_cast<TStaticText*>(o);
        Font(o, p);
        text(w);
        // The default is empty here, not the current hint, so a missing entry clears the tooltip.
        if (!p.lcEx) w->setToolTip(Cap(section, name + ".Hint." + lang, QString()));
        break;
    }
    case Kind::GroupBox: {
        auto* w = static_cast<QGroupBox*>(o);
        Font(o, p);
        w->setTitle(Cap(section, capKey, w->title()));
        break;
    }
    case Kind::MenuItem: text(static_cast<QAction*>(o)); break;
    case Kind::Menu: {
        auto* w = static_cast<QMenu*>(o);
        w->setTitle(Cap(section, capKey, w->title()));
        break;
    }
    case Kind::CheckBox:
        Font(o, p);
        text(static_cast<QCheckBox*>(o));
        break;
    case Kind::TabWidget: {
        auto* tabs = static_cast<QTabWidget*>(o);
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            // A tab is keyed by the name of its page, not by its position, so tabs can be
            // reordered without touching the caption file. Tabs whose page has no usable name keep
            // their text.
            if (!page || !IsNamed(page)) continue;
            Font(page, p);
            tabs->setTabText(i, Cap(section, S(page->objectName()) + ".Cap." + lang, tabs->tabText(i)));
        }
        break;
    }
    case Kind::RadioButton:
        Font(o, p);
        text(static_cast<QRadioButton*>(o));
        break;
    case Kind::ToolButton: {
        auto* w = static_cast<QToolButton*>(o);
        text(w);
        // Runs after the text is set, so the default is already the translated caption and both
        // agree.
        w->setToolTip(Cap(section, capKey, w->text()));  // the hint is the caption
        break;
    }
    case Kind::RadioGroup: {
        auto* w = static_cast<TRadioGroup*>(o);
        Font(o, p);
        w->setTitle(Cap(section, capKey, w->title()));
        // The item number follows the name directly, as in "rgMode0.Cap.1", while lists and combo
        // boxes put a dot between. The radio buttons made by setItems have no object name, so the
        // walk does not meet them a second time.
        for (int j = 0; j < w->count(); ++j)
            w->setItemText(j, Cap(section, name + std::to_string(j) + ".Cap." + lang, w->itemText(j)));
        break;
    }
    case Kind::ListBox: {
        if (p.lcEx) break;
        auto* w = static_cast<QListWidget*>(o);
        Font(o, p);
        for (int k = 0; k < w->count(); ++k)
            w->item(k)->setText(Cap(section, name + "." + std::to_string(k) + ".Cap." + lang, w->item(k)->text()));
        break;
    }
    case Kind::CategoryButtons: {
        auto* w = static_cast<TCategoryButtons*>(o);
        Font(o, p);
        for (int l = 0; l < w->categoryCount(); ++l) {
            // Button 0 of category 1 in a control named cbTools gets the key
            // "cbTools.Category1.Button0.Cap.2" in language 2.
            const std::string cat = name + ".Category" + std::to_string(l);
            w->setCategoryCaption(l, Cap(section, cat + ".Cap." + lang, w->categoryCaption(l)));
            for (int m = 0; m < w->buttonCount(l); ++m) {
                QToolButton* b = w->button(l, m);
                b->setText(Cap(section, cat + ".Button" + std::to_string(m) + ".Cap." + lang, b->text()));
            }
        }
        break;
    }
    // Only the character set is recorded; cells and headers keep their texts.
    case Kind::StringGrid: Font(o, p); break;
    case Kind::ComboBox:
        Font(o, p);
        // With lcEx an error leaves this function and ends the whole pass; otherwise it is logged
        // here and the walk goes on.
        if (p.lcEx) {
            RebuildCombo(static_cast<QComboBox*>(o), section, name, lang);
            break;
        }
        try {
            RebuildCombo(static_cast<QComboBox*>(o), section, name, lang);
        } catch (const std::exception& e) {
            Log(e.what());
        }
        break;
    case Kind::ValueListEditor: {
        if (!p.lcEx) break;
        auto* w = static_cast<TValueListEditor*>(o);
        Font(o, p);
        // Rows count from 1 as in setKey: with three data rows rowCountWithTitle() is 4 and r runs
        // from 1 to 3.
        for (int r = 1; r < w->rowCountWithTitle(); ++r)
            w->setKey(r, Cap(section, name + "." + std::to_string(r) + ".Cap." + lang, w->key(r)));
        break;
    }
    case Kind::None: break;
    }
}

void TranslateTitle(QWidget* form, const Pass& p) {
    form->setWindowTitle(Cap(p.section, "Cap." + p.lang, form->windowTitle()));
    // Status panel 1 follows the title, so it shows the window translated last.
    SetStatusText(1, S(form->windowTitle()));
}

}  // namespace

void LoadCaptions(QWidget* form) {
    if (!form) return;
    // Read once, so that the key suffix and the character set belong to the same language even if
    // gLanguage changes during the pass.
    const int language = gLanguage.load();
    const Pass p{S(form->objectName()), std::to_string(language), LanguageCharset(language), false};
    try {
        TranslateTitle(form, p);
    } catch (const std::exception& e) {
        Log(std::string("LoadCaptions(TForm *Form)") + e.what());
    }
    // Each component has its own guard: an error is logged and the pass goes on.
    for (QObject* o : form->findChildren<QObject*>()) {
        // findChildren goes down through all levels, so dialogs and tool windows parented to the
        // form are visited as well, under the section of this form and not their own.
        const Kind kind = IsNamed(o) ? KindOf(o) : Kind::None;
        if (kind == Kind::None) continue;
        try {
            TranslateComponent(o, kind, p);
        } catch (const std::exception& e) {
            Log(std::string("LoadCaptions(TForm *Form)") + e.what() + ":" + o->metaObject()->className() + ":" +
                S(o->objectName()));
        }
    }
}

void LoadCaptionsEx(QWidget* form, const std::string& section) {
    if (!form) return;
    const int language = gLanguage.load();
    // Only Simplified Chinese changes the character set here.
    const Pass p{section, std::to_string(language), language == 2 ? std::optional<int>(134) : std::nullopt, true};
    // One guard covers the whole pass: the first error is logged and ends it.
    try {
        // The title lies inside the common guard here, so an error in it leaves the components
        // untranslated too.
        TranslateTitle(form, p);
        for (QObject* o : form->findChildren<QObject*>()) {
            const Kind kind = IsNamed(o) ? KindOf(o) : Kind::None;
            if (kind != Kind::None) TranslateComponent(o, kind, p);
        }
    } catch (const std::exception& e) {
        Log(e.what());
    }
}

QString GetFormMsg(const QWidget* form, int id, const std::string& def) {
    return Q(kivo::GetFormMsg(form ? S(form->objectName()) : std::string(), id, def));
}

}  // namespace kivo
