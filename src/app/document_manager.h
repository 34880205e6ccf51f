#pragma once

#include <QObject>

#include "document/document_core.h"
#include "document/private_session.h"

namespace qm::app {

// The open document's life between the window and the document core. Each
// window's tables live in an engine session of their own.
class TDocumentManager final : public QObject {
    Q_OBJECT
public:
    explicit TDocumentManager(QObject* parent = nullptr);
    ~TDocumentManager() override;

    document::TDocumentCore& Core() { return core_; }

private:
    document::TPrivateSession session_;
    document::TDocumentCore core_{session_.Name()};
};

}  // namespace qm::app
