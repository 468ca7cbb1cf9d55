#pragma once

#include <QByteArray>
#include <QUrl>

#include <memory>

class QWidget;

// What the Resource Center needs of a web browser: show an address or a local file, and
// send a form. Kept this small so that the window can be driven without a browser engine.
class ResourceBrowser {
public:
    virtual ~ResourceBrowser() = default;
    // The browser's widget, owned by the parent given at creation.
    virtual QWidget* widget() = 0;
    virtual void navigate(const QUrl& address) = 0;
    // Starts a form POST with the given content type; false when it could not be started.
    virtual bool post(const QUrl& address, const QByteArray& body, const QByteArray& contentType) = 0;
};

// The embedded web browser (Qt WebEngine).
std::unique_ptr<ResourceBrowser> CreateWebBrowser(QWidget* parent);
