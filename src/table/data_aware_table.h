#pragma once

#include <string>
#include <vector>

#include "table/engine_table.h"

namespace qm::table {

// The table as the data-aware controls expect it: picture masks that field
// values must match before a record is posted. Without masks it behaves as
// the engine table does.
class TDataAwareTable : public TEngineTable {
public:
    // "Field=Mask" entries; a mask applies to the named field.
    std::vector<std::string>& PictureMasks() { return pictureMasks_; }
    std::vector<std::string>& ControlType() { return controlType_; }
    bool ValidateWithMask() const { return validateWithMask_; }
    void SetValidateWithMask(bool on) { validateWithMask_ = on; }

protected:
    void DoBeforePost() override;

private:
    std::vector<std::string> controlType_;
    std::vector<std::string> pictureMasks_;
    bool validateWithMask_ = true;
};

}  // namespace qm::table
