// List speed, offscreen: the catalogue from a parsed answer to the first painted rows and one
// filter keystroke on 20,000 articles; a driver's round of 500 stops from the answer's text to
// the first painted cards, and one change of its status filter.
#include "Models/productModel.h"
#include "Screens/3_Clients/Artico/catalogueModels.h"
#include "Screens/4_Warehouse/DeliveryList.h"
#include "main.h"
#include "roundData.h"

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

ProductList catalogue(int n) {
    static const char *words[] = {"Panno microfibra", "Detergente pavimenti", "Sgrassatore",    "Bicchieri",
                                  "Tovaglioli",       "Guanti nitrile",       "Sacchi rifiuti", "Caffè in grani",
                                  "Pellicola",        "Spugna abrasiva"};
    ProductList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i) {
        auto p = std::make_shared<Product>();
        p->codart = QStringLiteral("ART%1").arg(100000 + i);
        p->name = QStringLiteral("%1 %2 professionale").arg(QLatin1String(words[i % 10])).arg(i);
        p->price = 1.5 + i % 40;
        p->category.name = QStringLiteral("Categoria %1").arg(i % 15);
        list.append(p);
    }
    return list;
}

void BM_ModelAndFirstPaint(benchmark::State &state) {
    const ProductList products = catalogue(int(state.range(0)));
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(1200, 600);
    view.setItemDelegate(new ProductRowDelegate(0.5, &view));
    QPixmap target(view.size());
    for (auto _ : state) {
        ProductListModel model;
        model.setProducts(products);
        view.setModel(&model);
        view.render(&target);
        view.setModel(nullptr);
    }
}
BENCHMARK(BM_ModelAndFirstPaint)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State &state) {
    ProductListModel model;
    model.setProducts(catalogue(int(state.range(0))));
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(1200, 600);
    view.setItemDelegate(new ProductRowDelegate(0.5, &view));
    view.setModel(&model);
    QPixmap target(view.size());
    bool longer = false;
    for (auto _ : state) {
        // One more or one less letter, then the repaint the keystroke causes.
        model.setFilter(longer ? QStringLiteral("pan") : QStringLiteral("pa"));
        view.render(&target);
        longer = !longer;
    }
}
BENCHMARK(BM_FilterKeystroke)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole way a driver waits for: the answer's text parsed, the model built, the first screen
// of cards painted.
void BM_RoundToFirstPaint(benchmark::State &state) {
    const QString text = benchdata::round(int(state.range(0)));
    QListView view;
    view.resize(1200, 700);
    view.setItemDelegate(new ContainerList(&view));
    QPixmap target(view.size());
    for (auto _ : state) {
        DeliveryListModel model;
        model.setRound(deliveryModel::parsedeliveryes(text));
        view.setModel(&model);
        view.render(&target);
        view.setModel(nullptr);
    }
    state.counters["stops"] = double(state.range(0));
}
BENCHMARK(BM_RoundToFirstPaint)->Arg(500)->Unit(benchmark::kMillisecond);

// "In consegna" to everything and back, each with the repaint it causes.
void BM_RoundFilterChange(benchmark::State &state) {
    DeliveryListModel model;
    const QList<DeliveryPtr> round = deliveryModel::parsedeliveryes(benchdata::round(int(state.range(0))));
    const QList<Vettori> carriers = deliveryList::collectCarriers(round);
    model.setRound(round);
    QListView view;
    view.resize(1200, 700);
    view.setItemDelegate(new ContainerList(&view));
    view.setModel(&model);
    QPixmap target(view.size());
    bool all = false;
    for (auto _ : state) {
        model.setFilter(all ? deliveryList::kVisualizzaTutto : deliveryList::kInConsegna, carriers);
        view.render(&target);
        all = !all;
    }
}
BENCHMARK(BM_RoundFilterChange)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installLookAndLanguage();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
