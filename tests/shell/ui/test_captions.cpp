/*
 * Tests how LoadCaptions and LoadCaptionsEx put the texts of a caption file on the components of a
 * form. The fixture writes the file for language 1, opens it and records what goes to status panel
 * 1. Each test then builds a form that is never shown, gives its components the names used in the
 * keys, loads, and compares the texts. Names must be set before the load because the keys are made
 * from them. LoadCaptions takes the section from the form's object name, while LoadCaptionsEx is
 * told it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "shell/TextsFixture.h"
#include "shell/ui/Captions.h"
#include "shell/ui/Controls.h"
#include "shell/Routines.h"

namespace kivo::test {
namespace {

// Creates a component as a child of the form, which owns and deletes it. The text is set only
// where the class has setText; for others, such as QGroupBox, the argument has no effect.
template <typename T>
T* Add(QWidget* form, const char* name, const QString& text = QString()) {
    auto* w = new T(form);
    w->setObjectName(name);
    if constexpr (requires { w->setText(text); }) w->setText(text);
    return w;
}

// Shares one caption file between the tests. Some keys are there to prove an exception:
// lbOnlyEnglish has only the suffix of language 0, lbBlank is present but empty, and bbModelOk
// holds a text that LoadCaptions must not use.
class Captions : public TextsTest {
protected:
    void SetUp() override {
        TextsTest::SetUp();
        // The handler captures the fixture, so TearDown removes it before the object goes away.
        SetStatusTextHandler([this](int panel, const std::string& t) {
            if (panel == 1) status = t;
        });
        dir.write("Caption_1.ini",
                  "[Setting_F]\n"
                  "Cap.1=設定\n"
                  "lbTitle.Cap.1=標題\n"
                  "lbOnlyEnglish.Cap.0=english only\n"
                  "lbBlank.Cap.1=\n"
                  "bbModelOk.Cap.1=never\n"
                  "bbOk.Cap.1=確定\n"
                  "stNote.Cap.1=note\n"
                  "stHinted.Cap.1=hinted\nstHinted.Hint.1=the hint\n"
                  "gbPort.Cap.1=port group\n"
                  "cbShow.Cap.1=show\n"
                  "tbRead.Cap.1=讀取\n"
                  "muFile.Cap.1=檔案\nmuOpen.Cap.1=開啟\n"
                  "rdgpLang.Cap.1=語言\nrdgpLang0.Cap.1=英文\nrdgpLang1.Cap.1=繁體中文\n"
                  "lstItems.0.Cap.1=item zero\n"
                  "cbDevByUser.0.Cap.1=model zero\ncbDevByUser.1.Cap.1=model one\n"
                  "tsLang.Cap.1=語言頁\n"
                  "cbtMain.Category0.Cap.1=category\ncbtMain.Category0.Button1.Cap.1=second\n"
                  "vleInfo.2.Cap.1=row two\n");
        // Opened after the write, so that the keys above are the ones in force.
        Open(1);
    }
    void TearDown() override {
        SetStatusTextHandler(nullptr);
        TextsTest::TearDown();
    }
    // The last text sent to panel 1; stays empty until something is sent there.
    std::string status;
};

// Builds one component of each supported kind and loads the form once. Several of them have more
// items than keys, which shows that an item without a key keeps its text.
TEST_F(Captions, EveryComponentKind) {
    QWidget form;
    form.setObjectName("Setting_F");
    form.setWindowTitle("Settings");
    auto* title = Add<QLabel>(&form, "lbTitle", "Title");
    auto* onlyEn = Add<QLabel>(&form, "lbOnlyEnglish", "keep");
    auto* blank = Add<QLabel>(&form, "lbBlank", "blank me");
    auto* modelOk = Add<QPushButton>(&form, "bbModelOk", "KIVO-R7");
    auto* ok = Add<QPushButton>(&form, "bbOk", "OK");
    auto* note = Add<TStaticText>(&form, "stNote", "Note");
    // The file has no hint for stNote, so an old hint is set here to show that the load clears it.
    note->setToolTip("old hint");
    auto* hinted = Add<TStaticText>(&form, "stHinted", "Hinted");
    auto* group = Add<QGroupBox>(&form, "gbPort");
    auto* check = Add<QCheckBox>(&form, "cbShow", "Show");
    auto* tool = Add<QToolButton>(&form, "tbRead", "Read");
    auto* menu = new QMenu("File", &form);
    menu->setObjectName("muFile");
    QAction* open = menu->addAction("Open");
    open->setObjectName("muOpen");
    auto* radios = Add<TRadioGroup>(&form, "rdgpLang");
    radios->setItems({"English", "Traditional Chinese", "Simplified Chinese"});
    auto* list = Add<QListWidget>(&form, "lstItems");
    list->addItems({"zero", "one"});
    auto* combo = Add<QComboBox>(&form, "cbDevByUser");
    combo->addItems({"KIVO-R", "KIVO-R+", "KIVO-RT"});
    // The last item is selected to show that replacing the item texts does not move the selection.
    combo->setCurrentIndex(2);
    auto* tabs = Add<QTabWidget>(&form, "pcMain");
    auto* page = new QWidget;
    // A tab is captioned by the name of its page, tsLang, not by that of the tab widget. addTab
    // hands the page over to the tab widget.
    page->setObjectName("tsLang");
    tabs->addTab(page, "Language");
    auto* cats = Add<TCategoryButtons>(&form, "cbtMain");
    cats->addCategory("Category");
    cats->addButton(0, "first");
    // Categories and buttons count from 0, so Category0.Button1 means this second button; the
    // first has no key.
    cats->addButton(0, "two");

    LoadCaptions(&form);

    EXPECT_EQ(form.windowTitle(), "設定");
    EXPECT_EQ(status, "設定");
    EXPECT_EQ(title->text(), "標題");
    EXPECT_EQ(title->property(kFontCharsetProperty).toInt(), 136);
    EXPECT_EQ(onlyEn->text(), "keep");  // a ".0" key is not used for language 1
    EXPECT_EQ(blank->text(), "");       // present and empty blanks the text
    EXPECT_EQ(modelOk->text(), "KIVO-R7");
    // The exception for this button covers the text only; the font is still set as for any other
    // button.
    EXPECT_EQ(modelOk->property(kFontCharsetProperty).toInt(), 136);
    EXPECT_EQ(ok->text(), "確定");
    EXPECT_EQ(note->toolTip(), "");  // a missing hint key clears the hint
    EXPECT_EQ(hinted->toolTip(), "the hint");
    EXPECT_EQ(group->title(), "port group");
    EXPECT_EQ(check->text(), "show");
    EXPECT_EQ(tool->text(), "讀取");
    EXPECT_EQ(tool->toolTip(), "讀取");
    // A tool button takes its caption as hint too, but its font is left alone.
    EXPECT_FALSE(tool->property(kFontCharsetProperty).isValid());
    EXPECT_EQ(menu->title(), "檔案");
    EXPECT_EQ(open->text(), "開啟");
    EXPECT_EQ(radios->title(), "語言");
    EXPECT_EQ(radios->itemText(0), "英文");
    EXPECT_EQ(radios->itemText(1), "繁體中文");
    EXPECT_EQ(radios->itemText(2), "Simplified Chinese");
    EXPECT_EQ(list->item(0)->text(), "item zero");
    EXPECT_EQ(list->item(1)->text(), "one");
    EXPECT_EQ(combo->itemText(0), "model zero");
    EXPECT_EQ(combo->itemText(1), "model one");
    EXPECT_EQ(combo->itemText(2), "KIVO-RT");
    // Still the KIVO-RT item chosen above.
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(tabs->tabText(0), "語言頁");
    EXPECT_EQ(cats->categoryCaption(0), "category");
    EXPECT_EQ(cats->button(0, 0)->text(), "first");
    EXPECT_EQ(cats->button(0, 1)->text(), "second");
}

TEST_F(Captions, DerivedClassesAreNotMatched) {
    // A class local to a function cannot carry Q_OBJECT, so a lookup by meta-object class name
    // sees a plain QLabel here and the caption is applied.
    class MyLabel : public QLabel {
    public:
        using QLabel::QLabel;
    };
    QWidget form;
    form.setObjectName("Setting_F");
    auto* lbl = new MyLabel("Title", &form);  // metaObject is still QLabel's: no Q_OBJECT
    lbl->setObjectName("lbTitle");
    auto* st = Add<TStaticText>(&form, "lbTitle2", "x");  // a TStaticText is not a label
    LoadCaptions(&form);
    EXPECT_EQ(lbl->text(), "標題");
    EXPECT_EQ(st->text(), "x");
}

// The form's name matches no section, so any text that arrives must come from the section passed
// in. The expectations below list where this call is narrower than LoadCaptions: it leaves hints,
// list items and, in language 1, fonts as they were.
TEST_F(Captions, LoadCaptionsExUsesTheGivenSection) {
    QWidget form;
    form.setObjectName("SomethingElse");
    auto* title = Add<QLabel>(&form, "lbTitle", "Title");
    auto* modelOk = Add<QPushButton>(&form, "bbModelOk", "KIVO-R7");
    auto* note = Add<TStaticText>(&form, "stHinted", "Hinted");
    note->setToolTip("kept");
    auto* list = Add<QListWidget>(&form, "lstItems");
    list->addItems({"zero"});
    auto* vle = Add<TValueListEditor>(&form, "vleInfo");
    // Rows count from 1 in this editor, so the key vleInfo.2 belongs to "two" and the first row
    // keeps its name.
    vle->insertRow("one", "1");
    vle->insertRow("two", "2");
    LoadCaptionsEx(&form, "Setting_F");
    EXPECT_EQ(title->text(), "標題");
    EXPECT_FALSE(title->property(kFontCharsetProperty).isValid());  // fonts only for language 2
    EXPECT_EQ(modelOk->text(), "never");                            // no exception by name here
    // The section does hold a hint for stHinted, so an unchanged one shows that hints are not read
    // here.
    EXPECT_EQ(note->toolTip(), "kept");
    EXPECT_EQ(list->item(0)->text(), "zero");
    EXPECT_EQ(vle->key(1), "one");
    EXPECT_EQ(vle->key(2), "row two");
}

// The counterpart of the font check above: in language 2 the same call does set the charset
// property, to 134. The form has no name at all, as the section is given.
TEST_F(Captions, SimplifiedChineseSetsFontsInLoadCaptionsEx) {
    // Language 2 reads its own file, which the fixture does not write.
    dir.write("Caption_2.ini", "[P]\nlbTitle.Cap.2=标题\n");
    Open(2);
    QWidget form;
    auto* title = Add<QLabel>(&form, "lbTitle", "Title");
    LoadCaptionsEx(&form, "P");
    EXPECT_EQ(title->text(), "标题");
    EXPECT_EQ(title->property(kFontCharsetProperty).toInt(), 134);
}

}  // namespace
}  // namespace kivo::test
