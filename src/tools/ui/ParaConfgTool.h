// The definition database tool: aliases and table pickers, the edit grid
// with the SQL console, quick entry and version copies, the attribute-bit
// search and statistics, the two-table view with its comparison, the alarm
// text generator, the unfinished INI export and the raw drive console. An
// MDI child, one instance, reached from "Para. Cfg. Tool".
#pragma once

#include <QComboBox>

#include "shell/ui/Controls.h"
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kivo {

class CDatabase;
class TMain_F;

class TParaConfgTool_F : public QWidget {
    Q_OBJECT
public:
    explicit TParaConfgTool_F(QWidget* parent = nullptr);
    ~TParaConfgTool_F() override;

    std::function<std::string()> pickFile;  // open-file dialog; empty when cancelled

    // Aliases and tables.
    void cbDBMChange();
    void cbTBMDropDown();
    void cbTBMChange();
    void cbTB2DropDown();
    void cbTB2Change();
    void cbTB3DropDown();
    void cbTB3Change();
    void cbTB4DropDown();
    void cbTB4Change();
    void cbFixedFieldWidthClick();
    void cbEditingClick();
    // SQL console.
    void Button2Click();
    void edSQLKeyUp(int key);
    void edSQL2Change();
    // Copies, comparison.
    void Button3Click();
    void Button14Click();
    void CheckBox5Click();
    void CheckBox7Click();
    void Button5Click();
    // Attribute bits and statistics.
    void Button6Click();
    void sg2SelectCell(int col, int row);
    void edSG2WidthChange();
    void Button8Click();
    void BitBtn1Click();
    void ComboBox1DropDown();
    void Button13Click();
    // Alarm text generator.
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();
    // Raw drive console.
    void BitBtn2Click();
    void rgCmdClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void FormClose();

    std::string AlarmIniPath() const;

    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet8 = nullptr, *TabSheet1 = nullptr, *TabSheet6 = nullptr, *TabSheet4 = nullptr,
            *TabSheet5 = nullptr, *TabSheet10 = nullptr, *TabSheet11 = nullptr, *TabSheet15 = nullptr;
    TDropCombo *cbDBM = nullptr, *cbTBM = nullptr, *cbDB2 = nullptr, *cbTB2 = nullptr, *cbDB3 = nullptr,
               *cbTB3 = nullptr, *cbDB4 = nullptr, *cbTB4 = nullptr, *ComboBox1 = nullptr;
    QComboBox* edSQL2 = nullptr;
    QLabel *StaticText3 = nullptr, *Label15 = nullptr, *Label16 = nullptr;
    QTableWidget *DBGrid1 = nullptr, *DBGrid2 = nullptr, *DBGrid3 = nullptr, *sg2 = nullptr, *sgc = nullptr,
                 *sg1 = nullptr;
    QCheckBox *cbFixedFieldWidth = nullptr, *cbEditing = nullptr, *CheckBox4 = nullptr, *CheckBox5 = nullptr,
              *CheckBox7 = nullptr, *CheckBox8 = nullptr, *CheckBox10 = nullptr, *CheckBox1 = nullptr,
              *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox9 = nullptr, *cbAttr708 = nullptr,
              *cbAttr709 = nullptr, *cbFastInputP708_9 = nullptr;
    QLineEdit *edFixFieldWIdth = nullptr, *edSQL = nullptr, *edVER = nullptr, *edGP = nullptr, *edNO = nullptr,
              *Edit1 = nullptr, *Edit10 = nullptr, *Edit7 = nullptr, *Edit11 = nullptr, *Edit15 = nullptr,
              *Edit4 = nullptr, *Edit5 = nullptr, *Edit8 = nullptr, *Edit9 = nullptr, *Edit13 = nullptr,
              *Edit14 = nullptr, *Edit6 = nullptr, *edSG2Width = nullptr, *Edit2 = nullptr, *Edit3 = nullptr,
              *edAlarmFile = nullptr, *edAlarmLag = nullptr, *Edit12 = nullptr, *edAddr = nullptr, *edDNo = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button5 = nullptr, *Button6 = nullptr,
                *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr,
                *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr, *BitBtn1 = nullptr, *BitBtn2 = nullptr,
                *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    QGroupBox *GroupBox4 = nullptr, *GroupBox2 = nullptr, *GroupBox7 = nullptr;
    QWidget* Panel6 = nullptr;
    QTabWidget* PageControl2 = nullptr;
    TRadioGroup *RadioGroup1 = nullptr, *RadioGroup3 = nullptr, *RadioGroup2 = nullptr, *rgCmd = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr, *Memo3 = nullptr, *Memo4 = nullptr, *Memo5 = nullptr;
    std::vector<QLineEdit*> langFiles, langNumbers;  // the rows of the multi-language import

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildTop(QWidget* top);
    void BuildEditPage();
    void BuildQuickPage();
    void BuildSearchPage();
    void BuildViewPage();
    void BuildAlarmPage();
    void BuildIniPage();
    void BuildConsolePage();
    // Opens `alias` into `db` when it is not open on it already.
    bool Connect(std::unique_ptr<CDatabase>& db, std::string& holds, const std::string& alias, bool quiet);
    void FillTables(TDropCombo* box, CDatabase* db);
    void ShowTable(QTableWidget* grid, CDatabase* db, const std::string& table, bool editable);
    void GridCellChanged(int row, int col);
    void Log(const std::string& line);

    std::unique_ptr<CDatabase> m_db1, m_db2, m_db3, m_db4;
    std::string m_alias1, m_alias2, m_alias3, m_alias4;
    CDatabase* m_gridDb = nullptr;
    std::string m_gridTable;
    std::vector<std::int64_t> m_gridRowids;
    bool m_filling = false;
    bool m_closed = false;
};

TParaConfgTool_F* OpenParaConfgToolWindow(TMain_F& main);
void ConnectParaConfgTool(TMain_F& main);

}  // namespace kivo
