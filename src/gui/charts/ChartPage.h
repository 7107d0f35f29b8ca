#pragma once

#include "core/calc/ChartData.h"

#include <QWidget>
#include <vector>

class GuiPrompter;
class ProjectView;
class QChartView;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabWidget;

// The page "工程量图表": a chart of the rows the summary reads (the visible
// detail rows, or the progress table), drawn anew whenever they, the filter
// or the options change while the page is shown. A click on a bar filters the
// detail table to the bar's rows; the popup menu prints and exports the chart.
class ChartPage : public QWidget
{
    Q_OBJECT
public:
    ChartPage(ProjectView& view, QTabWidget& pages, GuiPrompter& prompter,
              QWidget* parent = nullptr);

    const ChartData& data() const { return m_data; }
    QMenu* contextMenu() const { return m_menu; }
    void setKind(ChartKind kind);
    void setField(ChartField field);

public slots:
    // Draws the chart again when what it shows may have changed.
    void refresh();
    // Shows exactly the rows of bar `index` in the detail table.
    void filterToBar(int index);
    void print();
    void printPreview();
    void exportImage(bool svg);

private:
    void buildMenu();
    void draw();
    void scheduleRefresh();
    bool isCurrentPage() const;
    std::vector<quint64> inputs() const;

    ProjectView& m_view;
    QTabWidget& m_pages;
    GuiPrompter& m_prompter;
    QComboBox* m_kind = nullptr;
    QComboBox* m_field = nullptr;
    QStackedWidget* m_stack = nullptr;
    QChartView* m_chartView = nullptr;
    QLabel* m_hint = nullptr;
    QMenu* m_menu = nullptr;
    ChartData m_data;
    std::vector<quint64> m_drawnFrom; // the inputs of the chart shown
    bool m_refreshPending = false;
};
