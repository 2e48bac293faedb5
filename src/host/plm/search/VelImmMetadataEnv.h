// VelImmMetadataEnv: the settings of one search of the PLM database, read by
// VelImmSearchEngine::SubmitQuery when the query is submitted.
//
// Counted: made by VelZebNavSearchServices::BuildPLMSearchMetadataEnv with
// one reference for the caller; an engine holds one more while it lives.
// The setters only record (the select clause not even that); SubmitQuery
// checks the settings.
//
// The query finds the objects of one PLM type whose attribute A is value V
// for one of the conditions (A, "LIKE", V) (condition type kAnyCondition).
// Values match literally and exactly, as object names are exact in the PLM
// database: "%" and "_" in a value stand for themselves, and every letter
// keeps its case ("BRACKET" never finds "Bracket").
#pragma once

#include "VelBaseUnknown.h"
#include "VelHostExport.h"
#include "VelIType.h"
#include "VelLists.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelImmMetadataEnv : public VelBaseUnknown {
 public:
  // Condition types (SetConditionType).
  static constexpr int kAnyCondition = 1;  // an object matching any one condition qualifies
  // Orders (SetOrderBy).
  static constexpr int kAscending = 1;  // oldest first, by VelCkePLMDefinitions::Attribute_C_created

  // The knowledge type of the environment (VelZebNavMetadataServices::
  // GetKweTypeFromType); the type searched when SetType gave none.
  void SetKweType(const VelIType_var& kweType) { kweType_ = kweType; }
  // The attributes the caller reads from the results. Nothing is kept: the
  // search hands back every attribute of each result whatever is selected.
  void SetSelectClause(const VelListValVelUnicodeString& attributes) { (void)attributes; }
  // The type whose objects are searched. reserved is not read (pass null).
  void SetType(const VelIType_var& type, const void* reserved = nullptr) {
    (void)reserved;
    type_ = type;
  }
  // At most size results (default 1000; 1 or more).
  void SetFetchQuerySize(int size) { fetchSize_ = size; }
  // How the conditions combine: kAnyCondition (the default and only one).
  void SetConditionType(int type) { conditionType_ = type; }
  // The order of the results: attribute VelCkePLMDefinitions::Attribute_C_created
  // with direction kAscending (the default and only one).
  void SetOrderBy(const VelUnicodeString& attribute, int direction) {
    orderBy_ = attribute;
    orderDirection_ = direction;
  }
  // The conditions: three parallel lists of equal length, condition k being
  // attributes[k] operators[k] values[k]; the operator is "LIKE". Empty
  // lists give no condition, and so no result. reserved1 and reserved2 are
  // not read (pass null).
  void SetData(const VelListValVelUnicodeString& attributes, const VelListValVelUnicodeString& operators,
               const VelListValVelUnicodeString& values, const void* reserved1 = nullptr,
               const void* reserved2 = nullptr) {
    (void)reserved1;
    (void)reserved2;
    attributes_ = attributes;
    operators_ = operators;
    values_ = values;
  }

  const VelIType_var& KweType() const { return kweType_; }
  const VelIType_var& Type() const { return type_; }
  int FetchQuerySize() const { return fetchSize_; }
  int ConditionType() const { return conditionType_; }
  const VelUnicodeString& OrderBy() const { return orderBy_; }
  int OrderDirection() const { return orderDirection_; }
  const VelListValVelUnicodeString& Attributes() const { return attributes_; }
  const VelListValVelUnicodeString& Operators() const { return operators_; }
  const VelListValVelUnicodeString& Values() const { return values_; }

 private:
  friend class VelZebNavSearchServices;
  VelImmMetadataEnv();
  ~VelImmMetadataEnv() override = default;

  VelIType_var kweType_;
  VelIType_var type_;
  int fetchSize_ = 1000;
  int conditionType_ = kAnyCondition;
  VelUnicodeString orderBy_;
  int orderDirection_ = kAscending;
  VelListValVelUnicodeString attributes_;
  VelListValVelUnicodeString operators_;
  VelListValVelUnicodeString values_;
};
