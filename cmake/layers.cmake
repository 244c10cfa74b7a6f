# The folders of the product code and, for each, the folders directly below it: what its
# files may include (and, through them, what is below those). Nothing else: an include of a
# folder that is not below fails the build (check_layering.cmake), so the layering is kept by
# the build, not by a reviewer. Each folder is one build target, linking only what is below it.
set(QZ_LAYERS
  "base/errors:"
  "base/text:base/errors"
  "base/system:base/text"
  "base/options:base/text"
  "base/config:base/text base/system"
  "platform/qzsupport:base/text"
  "platform/vek:base/system base/options"
  "platform/mobrey:platform/vek"
  "logitem:platform/qzsupport"
  "collectors:logitem base/system platform/vek platform/mobrey"
  "reporter:collectors base/config"
  "host/output:base/system"
  "host/render:host/output host/findings logitem base/options"
  "host/redaction:platform/qzsupport base/config"
  "host/findings:platform/qzsupport base/config"
  "host/fleet:host/render host/output platform/qzsupport base/system base/text"
  "host/program:host/render host/redaction host/fleet base/options"
  "tools:platform/vek base/options"
)
