/* The one call between the viewer program and a window front end it loads
   from its own executable. Plain C, so that no C++ type or exception ever
   crosses from one to the other: the program and the front end each carry
   their own copy of the core they use. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the call's layout or meaning changes; a front end asked
   in another version answers ONEBOOK_WINDOW_FAILED at once. */
#define ONEBOOK_WINDOW_CALL_VERSION 1u
/* The front end's only exported symbol. */
#define ONEBOOK_WINDOW_RUN_SYMBOL "onebook_window_run"

enum onebook_window_outcome {
  /* The window was shown and the reader has closed it (or the message was
     shown): the program ends with status 0. */
  ONEBOOK_WINDOW_SHOWN = 0,
  /* No display could be opened; nothing was shown. */
  ONEBOOK_WINDOW_NO_DISPLAY = 1,
  /* Something failed; the front end has told the reader what. */
  ONEBOOK_WINDOW_FAILED = 2,
};

struct onebook_window_call {
  uint32_t version; /* ONEBOOK_WINDOW_CALL_VERSION */
  int argc;         /* the program's own arguments, for the toolkit */
  char** argv;
  const char* argument1; /* the page or command argument 1 names; "" when none */
  /* When not NULL: no book is opened; the front end shows only this message
     to the reader, in a message box, and returns. The program has already
     written it to the terminal. */
  const char* message;
};

/* Returns an onebook_window_outcome. */
typedef int (*onebook_window_run_function)(const struct onebook_window_call* call);

#ifdef __cplusplus
}
#endif
