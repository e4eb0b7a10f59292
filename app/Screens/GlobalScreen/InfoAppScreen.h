#pragma once

#include "app_export.h"
#include "GlobalWidgets/appScreen.h"

class QLabel;

// "Informazioni APP": the application's name, version and build number, and emptying the
// picture cache.
class APP_EXPORT InfoAppScreen : public AppScreen {
    Q_OBJECT
public:
    explicit InfoAppScreen(QWidget *parent = nullptr);
    QString value(const QString &title) const;

private:
    void show(const struct PackageInfo &info);
    QLabel *name_;
    QLabel *version_;
    QLabel *build_;
};
