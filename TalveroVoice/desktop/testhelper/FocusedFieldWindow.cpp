// A window with one focused line edit, for the accessibility tests: argument
// "password" makes it a password field. Prints "ready" once it has the focus,
// then "text: " and the field's text after every change.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLineEdit field;
    if (argc > 1 && QByteArray(argv[1]) == "password") field.setEchoMode(QLineEdit::Password);
    field.setText("some words here");
    field.setSelection(5, 5);  // "words"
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
