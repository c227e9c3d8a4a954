// The keypad file dialog: lists the parameter files in the ROM blocks of a
// keypad connected in place of a drive (drive type, J type, power and name
// of each), renames or deletes a file on a 0x30800 keypad, and in write mode
// lets the parameter list's write command choose the block to write to.
// Created once at program start; every keypad transaction is one of the
// worker's direct keypad calls, which take the COM-port lock themselves.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kivo {

class CParaThread;

class TParaKpdFiles_F : public QDialog {
    Q_OBJECT
public:
    explicit TParaKpdFiles_F(CParaThread* worker, QWidget* parent = nullptr);
    ~TParaKpdFiles_F() override;

    // Runs in place of the modal loop when set (tests).
    static std::function<int(TParaKpdFiles_F& form)> showModal;
    int ShowModal();

    void FormActivate();
    void SetWriteMode();
    void bbScanClick();
    void muRenameClick();
    void muDeleteRomClick();
    // Whether a right click at `x` of the grid opens the popup menu.
    bool PopupAt(int x) const;

    int SelRow = 0, SelCol = 0;
    std::int32_t DeviceType = 0;  // the keypad's device type code, set by the caller
    std::array<std::uint8_t, 101> KpdRowUsed{};

    QGroupBox* gpbxFileList;
    QTableWidget* strgdFileInfo;
    QPushButton *bbCancel, *bbReadWrite, *bbScan;
    QProgressBar* ProgressBar1;
    QMenu* PopupMenu1;
    QAction *muRename, *muDeleteRom;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void SetHeader();
    CParaThread* m_worker;
};

// The program's dialog (made at start); null before.
extern TParaKpdFiles_F* ParaKpdFiles_F;
TParaKpdFiles_F* CreateParaKpdFiles(CParaThread* worker, QWidget* parent);

}  // namespace kivo
