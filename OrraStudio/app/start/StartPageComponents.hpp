#pragma once

// The small views the start page is assembled from. None reads the workspace
// state: each takes plain values and callbacks, and the page decides what a
// click, a drop or a search edit does. Texts from parameters draw as plain text.

#include "OrraStudio/app/start/StartPageModel.hpp"

#include "VantrelUI/kit/KitText.hpp"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orra {

// The square brand tile: "Orra" over "MIXED METHODS" on an indigo gradient,
// scaled with size; its shadow does not scale.
class OrraBrandMark : public QWidget {
public:
    explicit OrraBrandMark(int size, QWidget* parent = nullptr);
    int markSize() const { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
};

// The Vantrel strip across the foot of the start page.
class VantrelStartBrandStrip : public QWidget {
public:
    explicit VantrelStartBrandStrip(QWidget* parent = nullptr);
};

namespace startpage {

// The application font at a pixel size (fractional sizes kept).
QFont startFont(double pixelSize, QFont::Weight weight = QFont::Normal);

// A card-like button: a layout of mouse-transparent contents, painted by the subclass.
class CardButton : public QAbstractButton {
public:
    explicit CardButton(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintCard(QPainter& painter) = 0;
    // Children that only draw, so the whole card is the hit area.
    void passClicksThrough();
};

class OrraPanelTitle : public QWidget {
public:
    OrraPanelTitle(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

class OrraSectionLabel : public KitLabel {
public:
    explicit OrraSectionLabel(const QString& text, QWidget* parent = nullptr);
};

class OrraOrDivider : public QWidget {
public:
    explicit OrraOrDivider(const QString& text, QWidget* parent = nullptr);
};

class OrraSearchBar : public QWidget {
public:
    OrraSearchBar(const QString& text, const QString& placeholder, std::function<void(const QString&)> onEdit,
              QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* field_;
};

// Label over value.
QWidget* orraStartStat(const QString& label, const QString& value, QWidget* parent = nullptr);

class OrraDropZonePanel : public QWidget {
public:
    OrraDropZonePanel(const QString& title, const QString& detail,
                  std::function<void(const std::filesystem::path&)> onDrop, std::function<void()> chooseFile,
                  QWidget* parent = nullptr);
    bool isTargeted() const { return targeted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);
    std::function<void(const std::filesystem::path&)> onDrop_;
    bool targeted_ = false;
};

struct HeroStep {
    QString bold;
    QString detail;
};

class OrraHeroCard : public QWidget {
public:
    OrraHeroCard(const QString& kicker, const QString& title, const std::vector<HeroStep>& steps,
             QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class OrraNewProjectActionCard : public CardButton {
public:
    OrraNewProjectActionCard(const OrraNewProjectAction& action, std::function<void()> onTap, QWidget* parent = nullptr);
    const std::string& actionID() const { return id_; }

protected:
    void paintCard(QPainter& painter) override;

private:
    std::string id_;
};

class OrraProjectTemplateCard : public CardButton {
public:
    OrraProjectTemplateCard(const OrraProjectTemplate& projectTemplate, std::function<void()> onTap,
                        QWidget* parent = nullptr);

protected:
    void paintCard(QPainter& painter) override;

private:
    QWidget* preview_;
};

class OrraBrowseTile : public QWidget {
public:
    explicit OrraBrowseTile(std::function<void()> action, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class OrraVORRAThumb : public CardButton {
public:
    OrraVORRAThumb(const QString& title, const QString& modified, bool selected, std::function<void()> action,
               QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    QString title() const { return title_; }

protected:
    void paintCard(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    QString modified_;
    bool selected_;
    QWidget* preview_;
    QWidget* fileCard_ = nullptr;
    KitLabel* titleLabel_;
    KitLabel* modifiedLabel_;
};

} // namespace startpage
} // namespace orra
