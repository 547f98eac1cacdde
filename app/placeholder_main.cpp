#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Varnel"));
    label.setWindowTitle(QStringLiteral("Varnel"));
    label.show();
    return QApplication::exec();
}
