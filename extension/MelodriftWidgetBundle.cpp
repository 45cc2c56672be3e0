// The widget bundle.
