// Full-screen pages: the loading page of the start-up and the no-connection page.
#pragma once

#include "app_export.h"

#include <QWidget>

class APP_EXPORT LoadingPage : public QWidget {
    Q_OBJECT
public:
    explicit LoadingPage(QWidget *parent = nullptr);
};

class APP_EXPORT NoConnection : public QWidget {
    Q_OBJECT
public:
    explicit NoConnection(QWidget *parent = nullptr);
};

// The loading state inside a screen's body: a spinner and its caption, in place of content that
// has not arrived yet (the window stays usable, unlike a modal loader).
APP_EXPORT QWidget *inlineLoader(const QString &caption, QWidget *parent);

// A picture from the bundled assets scaled to width (keeping its proportions).
APP_EXPORT class QLabel *assetImage(const QString &path, int width, QWidget *parent = nullptr);
