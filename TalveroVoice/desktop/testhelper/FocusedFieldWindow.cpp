// A window with one focused line edit, for the desktop and whole-application
// tests: it holds "some words here" with "words" selected; argument "password"
// makes it a password field, "empty" starts it empty. Prints "ready" once it
// has the focus, then "text: " and the field's text after every change.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
    bool empty = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "password") field.setEchoMode(QLineEdit::Password);
        if (QByteArray(argv[i]) == "empty") empty = true;
    }
    if (!empty) {
        field.setText("some words here");
        field.setSelection(5, 5);  // "words"
    }
    field.show();
    field.activateWindow();
    field.setFocus();
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (field.hasFocus() && field.isActiveWindow()) {
            std::printf("ready\n");
            std::fflush(stdout);
            poll.stop();
        }
    });
    poll.start(20);
    return app.exec();
}
