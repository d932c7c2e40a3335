"""Local stand-in for Xero's identity and accounting APIs (see sandbox/README.md)."""
