// The cam editor's batch-input dialog: the batch page of Fast Input Y, the
// electronic gear P1-44/P1-45 page and the point-file page. The caller picks
// the page before showing it; the tab row is covered so that the user cannot
// switch pages. It keeps its inputs between uses.
#pragma once

#include <QDialog>
#include <functional>

#include "ecam/CamPoints.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kivo {

class TECAM_FastInput_F : public QDialog {
    Q_OBJECT
public:
    explicit TECAM_FastInput_F(QWidget* parent = nullptr);

    void ShowPage(QWidget* page);
    void FormActivate();
    // OK: on the batch page only after its range check.
    void BitBtn1Click();
    void rgOperateClick();
    void edP145Change();
    bool bbWriteClick();
    CamFastInput FastInput() const;

    QTabWidget* PageControl1;
    QWidget *tsFastInput, *tsPuEdit, *tsInsertPoints;
    QLabel *stMark, *lbStartVal, *lbInterval, *stPu;
    QLineEdit *edStart, *edEnd, *edOffsetVal, *edIntervalPoint, *edStartVal, *edP145, *edP144, *edFromP, *edEndP,
        *edFPath;
    QComboBox *rgOperate, *cbSeperater;
    QCheckBox *cbKeepAct, *cbAllPoints, *cbSaveOnlyInt;
    QPushButton *BitBtn1, *BitBtn2, *bbWrite, *bbOpen;
    // Asks for a text file to read (the file dialog; tests replace it).
    std::function<std::string()> pickTextFile;

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace kivo
