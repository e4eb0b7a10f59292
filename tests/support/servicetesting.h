// What the technician's screen suites share: a call as the office assigns it, and choosing in a
// multi-select with the mouse.
#pragma once

#include "GlobalWidgets/multiSelect.h"
#include "Models/serivceModel.h"
#include "demoapi/DemoApi.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <nlohmann/json.hpp>

namespace servicetesting {

inline const demoapi::HeaderList kJson{{"Content-Type", "application/json; charset=utf-8"}};

// One open call as the office assigns it; cases change what they look at.
inline nlohmann::json openCall(int n, const std::string &status) {
    return {{"codchia", 31000 + n},
            {"codditta", "01"},
            {"conto", 1001},
            {"ragsoc", "Bar Centrale Srl"},
            {"oggetto", "Lavastoviglie: risciacquo non caldo"},
            {"coddest", 1},
            {"nomedest", "Bar Centrale " + std::to_string(n)},
            {"inddest", "Piazza Aurelio Saffi 12"},
            {"citta", "Forlì"},
            {"cap", "47121"},
            {"latitudine", "44.22218"},
            {"longitudine", "12.04094"},
            {"telefonoAgente", "348 220 9185"},
            {"telefonoCliente", "0543 21000"},
            {"datachia_apertura", "2024-03-05T08:30:00"},
            {"datachia_chiusura", nullptr},
            {"nostriprod", false},
            {"multi_tecnico", false},
            {"tecnico", "Rossi"},
            {"tempo_impiegato", 0},
            {"matricole", ""},
            {"duracqua", ""},
            {"phvasca", ""},
            {"pressrisciacquo", ""},
            {"articolotto", ""},
            {"articodosaggio", ""},
            {"probric", false},
            {"status", status},
            {"note", ""},
            {"note_interne", ""},
            {"tipologia", ""},
            {"zona", ""},
            {"cucina", ""},
            {"ambienti", ""},
            {"lavanderia", ""},
            {"tipolavorazione", ""},
            {"nome_cognome", ""},
            {"articoli", nlohmann::json::array()},
            {"urlallegati", nlohmann::json::array()},
            {"firma", ""}};
}

inline ServiceCsPtr callFrom(const nlohmann::json &j) { return std::make_shared<ServiceCs>(ServiceCs::fromJsonApi(j)); }

// Chooses option in the field's menu with the mouse, as the technician does.
inline void choose(MultiSelectField *field, const QString &option) {
    if (!field->menu()) field->openMenu();
    QMenu *menu = field->menu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QAction *action = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == option) action = a;
    QVERIFY2(action, qPrintable(option));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace servicetesting
