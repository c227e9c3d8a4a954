// KIVO_Pelmora: the motor sizing program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared after the application object, so the window is destroyed before it on return.
    QMainWindow w;
    w.setObjectName("Pelmora_F");
    w.setWindowTitle("KIVO_Pelmora");
    w.resize(800, 600);
    w.show();
    return app.exec();
}
