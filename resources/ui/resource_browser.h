#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>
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

// What Resource Center windows get when their creator names no browser: the embedded web
// browser unless another factory is installed (runs without a browser engine, such as the
// main window's tests). An empty factory puts the web browser back.
using ResourceBrowserFactory = std::function<std::unique_ptr<ResourceBrowser>(QWidget* parent)>;
void SetDefaultResourceBrowserFactory(ResourceBrowserFactory factory);
std::unique_ptr<ResourceBrowser> CreateDefaultResourceBrowser(QWidget* parent);
