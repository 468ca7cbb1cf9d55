#include "resources/ui/resource_browser.h"

#include <QWebEngineHttpRequest>
#include <QWebEngineView>

namespace {

class WebEngineBrowser final : public ResourceBrowser {
public:
    explicit WebEngineBrowser(QWidget* parent) : m_view(new QWebEngineView(parent))
    {
        m_view->setObjectName(QStringLiteral("WebBrowser1"));
    }
    QWidget* widget() override { return m_view; }
    void navigate(const QUrl& address) override { m_view->load(address); }
    bool post(const QUrl& address, const QByteArray& body, const QByteArray& contentType) override
    {
        if (!address.isValid())
            return false;
        QWebEngineHttpRequest request(address, QWebEngineHttpRequest::Post);
        request.setHeader(QByteArrayLiteral("Content-type"), contentType);
        request.setPostData(body);
        m_view->load(request);
        return true;
    }

private:
    QWebEngineView* m_view;
};

} // namespace

std::unique_ptr<ResourceBrowser> CreateWebBrowser(QWidget* parent)
{
    return std::make_unique<WebEngineBrowser>(parent);
}

namespace {
ResourceBrowserFactory& defaultFactory()
{
    static ResourceBrowserFactory factory;
    return factory;
}
} // namespace

void SetDefaultResourceBrowserFactory(ResourceBrowserFactory factory)
{
    defaultFactory() = std::move(factory);
}

std::unique_ptr<ResourceBrowser> CreateDefaultResourceBrowser(QWidget* parent)
{
    return defaultFactory() ? defaultFactory()(parent) : CreateWebBrowser(parent);
}
