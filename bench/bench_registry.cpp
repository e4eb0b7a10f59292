// Customer registry speed: one filter keystroke on 10,000 customers, with the repaint it causes.
// Runs offscreen.
#include "Screens/2_Admin/AnagraListScreen.h"
#include "main.h"

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

// Customer i is fully determined by its index, so every run filters the same text. The list
// lengths 8, 11 and 7 share no factor, so a mix of kind, name and destination comes back only
// after 616 customers. Customer 0 is "BAR CENTRALE 0 SRL" with conto 1001.
QList<Anagra> registry(int n) {
    static const char *kinds[] = {"Bar",       "Ristorante",         "Hotel",     "Pizzeria",
                                  "Trattoria", "Impresa di Pulizie", "Gelateria", "Mensa Aziendale"};
    static const char *names[] = {"Centrale",   "Da Mario", "La Pergola", "Il Gabbiano", "del Sole", "Al Porto",
                                  "Bellavista", "Roma",     "Vittoria",   "Miramare",    "Aurora"};
    static const char *destinations[] = {
        "Sede",        "Punto vendita Centro", "Magazzino", "Cucina Centrale", "Filiale Lungomare",
        "Bar Piscina", "Laboratorio"};
    QList<Anagra> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        Anagra a;
        a.conto = 1001 + i;
        // The two-string arg() fills %1 and %2 in one pass, then arg(i) takes the lowest marker
        // left, %3.
        a.ragSoc = QStringLiteral("%1 %2 %3 Srl").arg(QLatin1String(kinds[i % 8]), QLatin1String(names[i % 11])).arg(i);
        // About a third in capitals, as older exports are.
        if (i % 3 == 0) a.ragSoc = a.ragSoc.toUpper();
        a.nomeDestinazione = QLatin1String(destinations[i % 7]);
        list.append(a);
    }
    return list;
}

void BM_RegistryFilterKeystroke(benchmark::State &state) {
    AnagraListModel model;
    model.setCustomers(registry(int(state.range(0))));
    QListView view;
    // Lets the view measure one row and reuse its size, instead of asking the delegate about all
    // 10,000.
    view.setUniformItemSizes(true);
    view.resize(1200, 700);
    // The view does not take ownership of a delegate, so the parent argument is what deletes it.
    view.setItemDelegate(new AnagraRowDelegate(&view));
    view.setModel(&model);
    QPixmap target(view.size());
    bool longer = false;
    for (auto _ : state) {
        // One more or one less letter, then the repaint the keystroke causes.
        model.setFilter(longer ? QStringLiteral("cen") : QStringLiteral("ce"));
        // Paints synchronously, so the timed loop includes the painting without showing a window.
        view.render(&target);
        longer = !longer;
    }
}
BENCHMARK(BM_RegistryFilterKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installLookAndLanguage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
