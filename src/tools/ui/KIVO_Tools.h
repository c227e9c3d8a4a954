// The developer tools window: the language-file editing page (INI viewer,
// scratch pad, workbook export), the language-loading page (workbook
// imports and INI conversions) and the drive test page "SVPWM". An MDI
// child, one instance, reached from "KIVO Tool".
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "tools/DevTools_ds.h"
#include "tools/LangWorkbook.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kivo {

class CMemIniFile;
class TMain_F;

class TKIVO_Tools_F : public QWidget {
    Q_OBJECT
public:
    explicit TKIVO_Tools_F(QWidget* parent = nullptr);
    ~TKIVO_Tools_F() override;

    // File pickers and the overwrite question; tests replace them. A picker
    // returns the chosen path, empty when cancelled.
    std::function<std::string(bool save)> pickFile;
    std::function<bool(const std::string&)> askYesNo;

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ClearClick();
    void Button4Click();
    void BitBtn11Click();
    void Button14Click() {}
    void Button5Click();
    void Button9Click();
    void BitBtn10Click();
    void Button12Click();
    void Button13Click();
    void Button16Click();
    void CheckBox4Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void FormClose();

    const CMemIniFile* ViewIni() const { return m_viewIni.get(); }
    const CDevToolsDrive& Drive() const { return m_drive; }

    QTabWidget *PageControl1 = nullptr, *PageControl2 = nullptr, *PageControl3 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
    QWidget *TabSheet4 = nullptr, *TabSheet5 = nullptr, *TabSheet6 = nullptr, *TabSheet7 = nullptr, *Message = nullptr;
    QWidget *TabSheet8 = nullptr, *TabSheet9 = nullptr, *TabSheet10 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr,
                *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr, *BitBtn9 = nullptr, *BitBtn10 = nullptr,
                *BitBtn11 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr,
                *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr,
                *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr, *Button15 = nullptr,
                *Button16 = nullptr, *Clear = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr, *edH215 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr, *ListBox3 = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr, *Memo3 = nullptr, *Memo4 = nullptr, *Memo5 = nullptr,
                   *Memo6 = nullptr, *Memo7 = nullptr, *Memo8 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildEditPage();
    void BuildLoadPage();
    void BuildTestPage();
    void Pick(QLineEdit* edit, bool save);
    void Logs(const std::vector<std::string>& m4, const std::vector<std::string>& m5,
              const std::vector<std::string>& m6, bool replace4 = false, bool replace5 = false, bool replace6 = false);
    void DriveResult(bool ok, const std::string& error);

    std::unique_ptr<CMemIniFile> m_viewIni;
    CDevToolsDrive m_drive;
    bool m_closed = false;
    // A workbook import runs on a thread of its own (a reader that hangs
    // must not freeze the window); the window waits for it before it closes.
    bool m_importing = false;
    bool m_asksOverwrite = false;  // the save being picked asks its own overwrite question
    LANG_IMPORT_LOG RunImport(std::function<LANG_IMPORT_LOG()> job);
};

TKIVO_Tools_F* OpenKIVOToolsWindow(TMain_F& main);
void ConnectKIVOTools(TMain_F& main);

}  // namespace kivo
