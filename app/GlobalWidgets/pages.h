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

// A picture from the bundled assets scaled to width (keeping its proportions).
APP_EXPORT class QLabel *assetImage(const QString &path, int width, QWidget *parent = nullptr);
