#include "app/document_manager.h"

namespace qm::app {

TDocumentManager::TDocumentManager(QObject* parent) : QObject(parent) {}

TDocumentManager::~TDocumentManager() = default;

}  // namespace qm::app
