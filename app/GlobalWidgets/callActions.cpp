/*
 * Shows a dialog with one button for each of two phone numbers and passes the chosen number to the
 * system as a "tel" address. The coroutine finishes when the dialog does; a click on a number
 * starts the call but does not itself close the dialog.
 */
#include "GlobalWidgets/callActions.h"

#include "GlobalWidgets/Overlay.h"
#include "Platform/platform.h"
#include "constants.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QUrl telephoneUrl(const QString &number) {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    // DecodedMode takes the number literally, so a "%" in it is data and not the start of an
    // escape.
    url.setPath(number, QUrl::DecodedMode);
    return url;
}

QCoro::Task<void> openCallActions(QWidget *context, QString agentNumber, QString customerNumber) {
    auto *dialog = new Overlay(context, true);
    dialog->setObjectName(QStringLiteral("actionsDialog"));
    auto *title = styledLabel(QStringLiteral("Azioni"), TextStyle{blackText, 20, 700}, dialog->card());
    title->setObjectName(QStringLiteral("title"));
    dialog->cardLayout()->addWidget(title);
    const std::pair<QString, QString> numbers[] = {
        {QStringLiteral("Contatta Agente"), agentNumber},
        {QStringLiteral("Contatta cliente"), customerNumber},
    };
    const QString names[] = {QStringLiteral("contattaAgente"), QStringLiteral("contattaCliente")};
    QPushButton *first = nullptr;
    for (int i = 0; i < 2; ++i) {
        auto *b = greyButton(numbers[i].first, dialog->card());
        b->setObjectName(names[i]);
        b->setFixedSize(200, 55);
        const QString number = numbers[i].second;
        b->setEnabled(!number.isEmpty());
        if (!number.isEmpty()) {
            b->setToolTip(number);
            // Remembers the first button that can be used. With no agent number this is the
            // customer's; with neither number it stays null and no focus is set.
            if (!first) first = b;
        }
        // The number is captured by value, because the loop's local is gone by the time of a
        // click.
        QObject::connect(b, &QPushButton::clicked, dialog, [number] {
            const QUrl url = telephoneUrl(number);
            if (!urlOpener().launch(url))
                qWarning().noquote() << QStringLiteral("Could not launch ") + url.toString(QUrl::FullyEncoded);
        });
        dialog->cardLayout()->addWidget(b, 0, Qt::AlignHCenter);
    }
    if (first) first->setFocus();
    co_await dialog->exec();
}
