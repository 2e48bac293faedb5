// VelPDMBranchIterationServices: the branch manager's own handle on the
// iteration services of the PLM session (set the representation, open,
// restore and preview its saved states). It adds nothing to the host class
// but a virtual destructor, so that the manager owns and deletes it as one
// object of its own.
#pragma once

#include "VelPDMDesignMapExport.h"

#include "VelPLMIterationServices.h"

class DESIGNMAP_API VelPDMBranchIterationServices : public VelPLMIterationServices {
 public:
  VelPDMBranchIterationServices();
  virtual ~VelPDMBranchIterationServices();
};
