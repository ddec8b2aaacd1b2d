#pragma once
// The text form of a form stored as a binary component resource (the binary .DFM files of the
// Windows GUI class library): a resource header, the "TPF0" signature and one object with its
// properties and children. The text is the one the form designer shows:
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     Lines.Strings = (
//       'one'
//       'two')
//   end
//
// Lines end with LF. Every length in the data is checked against the data's end, and nesting is
// bounded, so damaged or hostile files give an error and never more.

#include "Platform/core/Exceptions.h"

#include <string>
#include <string_view>

// "Invalid stream format" (no resource header or signature, a name with a control character, or
// nesting past the bound), "Stream read error" (the data ends
// inside a value) or "Invalid property value" (a value of no known type).
ZENTU_DECLARE_EXCEPTION(EFormResourceError, EReadError);

std::string FormResourceToText(std::string_view resource);
