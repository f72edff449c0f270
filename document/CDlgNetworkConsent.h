#pragma once
// The question asked before a document first reads data over the network:
// it names the document and every place (host, cloud store or database
// server) the data would be read from. Allow (accept) lets the document
// reach them; Keep Offline (reject, the default) leaves that data unread.
#include <QDialog>
#include <set>
#include <string>

class CDlgNetworkConsent : public QDialog {
    Q_OBJECT
public:
    CDlgNetworkConsent(const QString& documentName, const std::set<std::string>& places, int sources,
                       QWidget* parent = nullptr);
};
