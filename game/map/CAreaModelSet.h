#pragma once

// A set of models placed in the areas of a component, read from the files its "Areas" property
// names. Components own theirs and delete them when cleared; what a set holds is added by the
// reader of those files.
class CAreaModelSet
{
public:
    virtual ~CAreaModelSet() = default;
};
