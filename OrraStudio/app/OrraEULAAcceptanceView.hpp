#pragma once

// The licence agreement shown on first start: the agreement text with links
// to the terms of use and the privacy policy, "Quit" and "I Agree". Accepting
// stores the flag in the settings and then reports it; quitting stores nothing.

#include "project-model/settings/SettingsStore.hpp"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <string_view>

class QPushButton;
class QScrollArea;

namespace orra {

class KitLabel;
class StudioButton;

class OrraEULAAcceptanceView : public QWidget {
public:
    static constexpr std::string_view acceptedKey = "com.vantrel.orra-studio.eulaAccepted";
    static constexpr int panelWidth = 440;
    static constexpr int agreementHeight = 200;

    // What the screen asks of the platform: end the application, open an
    // address with the desktop's handler. Defaults: QApplication::quit and
    // QDesktopServices::openUrl.
    struct Platform {
        std::function<void()> quit;
        std::function<void(const QUrl&)> openURL;
    };

    OrraEULAAcceptanceView(std::function<void()> onAccepted, QUrl termsURL, QUrl privacyURL, SettingsStore& settings,
                           Platform platform = {}, QWidget* parent = nullptr);

    // Whether the agreement was accepted before (the gate reads this at start).
    static bool isAccepted(const SettingsStore& settings);

    // The maker's pages.
    static QUrl defaultTermsURL();
    static QUrl defaultPrivacyURL();
    // The agreement wording: three paragraphs separated by empty lines.
    static QString agreementText();

    QWidget* panel() const { return panel_; }
    QScrollArea* agreementArea() const { return agreementArea_; }

    void accept();
    void quit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placePanel();
    std::function<void()> onAccepted_;
    QUrl termsURL_;
    QUrl privacyURL_;
    SettingsStore& settings_;
    Platform platform_;
    QWidget* panel_ = nullptr;
    QScrollArea* agreementArea_ = nullptr;
};

} // namespace orra
